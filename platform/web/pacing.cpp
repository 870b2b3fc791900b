// SPDX-License-Identifier: MIT
#include "platform/web/pacing.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/common/frame_pacer.h"
#include "platform/platform.h"
#include "platform/web/display.h"
#include "platform/web/page.h"

namespace platform::web::pacing {
namespace {

struct Pace {
  bool fast = false;
  ::platform::pacing::FramePacer pacer = ::platform::pacing::make_pacer(1'000'000, kFrameRate);
};

Pace& p() {
  static Pace pace;
  return pace;
}

}  // namespace

void set_test_pace(bool fast) { p().fast = fast; }

double now_ms() { return emscripten_get_now(); }

void show_frame() {
  Pace& pc = p();
  const display::Picture picture = display::prepare();
  const letterbox::Rect& r = picture.at;
  if (pc.fast) {
    page::draw_now(picture.pixels, r.x, r.y, r.w, r.h);
    emscripten_sleep(0);  // the browser's turn: events, the test's questions
    return;
  }
  const double shown = page::present(picture.pixels, r.x, r.y, r.w, r.h);
  ::platform::pacing::frame_shown(pc.pacer, static_cast<std::int64_t>(shown * 1000.0));
}

void wait_for_next_frame() {
  Pace& pc = p();
  if (pc.fast) return;
  page::wait_for_refresh(static_cast<double>(pc.pacer.deadline) / 1000.0);
}

void wait(int ms) {
  if (p().fast || ms <= 0) return;
  const double deadline = now_ms() + ms;
  for (;;) {
    const double left = deadline - now_ms();
    if (left <= 0) break;
    // The browser's timers wake a little late: sleep to shortly before the
    // end and watch the clock for the last fraction of a millisecond.
    if (left >= 1.5) {
      emscripten_sleep(static_cast<unsigned>(left - 0.5));
    } else {
      while (now_ms() < deadline) {
      }
      break;
    }
  }
}

}  // namespace platform::web::pacing
