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

// The page's clock in microseconds. A refresh lands anywhere within half a
// refresh of a deadline (8.3 ms at 60 Hz, 10 ms at 50 Hz), and a busy
// browser now and then lets a few go by. A frame up to three periods late
// keeps the rhythm: the frames after it follow in the next refreshes, one
// a refresh, until they are back on their deadlines, so that the page
// keeps exactly 30 frames a second at any refresh rate. Only a longer
// stall (a tab hidden, a debugger) starts the count afresh.
::platform::pacing::FrameClock page_clock() {
  ::platform::pacing::FrameClock c = ::platform::pacing::make_clock(1'000'000, kFrameRate);
  c.tolerance = c.period * 3;
  return c;
}

struct Pace {
  bool fast = false;
  ::platform::pacing::FrameClock frames = page_clock();
};

Pace& p() {
  static Pace pace;
  return pace;
}

std::int64_t us(double ms) { return static_cast<std::int64_t>(ms * 1000.0); }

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
  ::platform::pacing::start_if_new(pc.frames, us(shown));
}

void wait_for_next_frame() {
  Pace& pc = p();
  if (pc.fast) return;
  const std::int64_t due = ::platform::pacing::deadline(pc.frames);
  const double refresh = page::wait_for_refresh(static_cast<double>(due) / 1000.0);
  ::platform::pacing::begin_next(pc.frames, us(refresh));
}

void wait(int ms) {
  if (p().fast || ms <= 0) return;
  ::platform::pacing::count_wait(p().frames, static_cast<std::int64_t>(ms) * 1000);
}

}  // namespace platform::web::pacing
