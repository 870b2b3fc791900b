// SPDX-License-Identifier: MIT
// The machine of platform.h in a web page, through Emscripten. The page's
// own side (page/skylance-page.js) owns the canvas and the browser's
// events; this side owns what the game sees, a file for each service
// (README.md here): the picture (display), its rhythm (pacing), the key
// bytes (keys, gamepad), the speaker (web_speaker), the settings of a test
// run (options) and the run's replay (platform/replay's session).
#include "platform/web/web_platform.h"

#include <ctime>

#include "platform/common/fnv1a.h"
#include "platform/platform.h"
#include "platform/replay/session.h"
#include "platform/web/best_runs.h"
#include "platform/web/display.h"
#include "platform/web/keys.h"
#include "platform/web/pacing.h"
#include "platform/web/page.h"
#include "platform/web/web_speaker.h"

namespace platform {
namespace {

constexpr std::size_t kMaxHashes = 1u << 20;  // about ten hours of frames

struct Run {
  std::uint64_t presented = 0;
  std::vector<std::uint64_t> hashes;
  std::int64_t hold = -1;
  bool quit = false;  // Escape while a replay is watched
};

Run& r() {
  static Run run;
  return run;
}

}  // namespace

namespace web {

void hold_at(std::uint64_t n) { r().hold = static_cast<std::int64_t>(n); }
std::uint64_t presentations() { return r().presented; }
const std::vector<std::uint64_t>& frame_hashes() { return r().hashes; }
bool watching() { return replay::session::playing(); }
void quit_asked() { r().quit = true; }

}  // namespace web

// ---- platform.h -------------------------------------------------------------

void set_video_mode(int mode) {
  if (mode == 0x03) web::keys::forget_all();  // text mode: the game is done with the keyboard
}

std::uint8_t* screen_buffer() { return web::display::screen(); }

void present() {
  Run& run = r();
  std::uint8_t* screen = web::display::screen();
  if (run.hashes.size() < kMaxHashes) run.hashes.push_back(fnv1a64(screen, kScreenBytes));
  web::pacing::show_frame();
  ++run.presented;
  web::keys::presented(run.presented);
  replay::session::presented(screen);  // a watched replay's bytes due now
  web::best_runs::presented();         // a game just ended: the run so far kept
  if (run.hold >= 0 && run.presented == static_cast<std::uint64_t>(run.hold) + 1)
    web::display::hold_forever();
  web_speaker::presented(web::pacing::now_ms());
  // The keys that come in meanwhile reach the game right before the update
  // of the next frame, which is then shown in the same refresh.
  web::pacing::wait_for_next_frame();
  web::page::poll_gamepads();
  web::keys::serve();  // the page's keys, or the script's
}

void set_palette(const std::uint8_t rgb[768]) { web::display::set_palette(rgb); }

void speaker_tone(int hz) {
  if (hz <= 18) return;
  web_speaker::tone(hz, web::pacing::now_ms());
}

void speaker_off() { web_speaker::off(); }

void wait_ms(int ms) {
  if (ms <= 0) return;
  replay::session::waiting();
  web::keys::waiting();
  web_speaker::waited(ms);
  web::pacing::wait(ms);
}

std::uint32_t calendar_seconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// What is due before the first presentation arrives now, as in the window
// build and the runner: a replay's bytes, the script's, the page's keys.
void data_loaded() {
  replay::session::loaded();
  web::keys::serve();
}

bool quit_requested() { return r().quit || replay::session::quit_due(); }

void show_fatal_message(const char* text) { web::page::message(text, web::page::message_kind::fault); }

}  // namespace platform
