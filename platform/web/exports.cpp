// SPDX-License-Identifier: MIT
// The calls of the page (page/skylance-page.js) into the module: the
// browser's keys and gamepads, the sound, and what a test may ask.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/common/letterbox.h"
#include "platform/replay/kept_replays.h"
#include "platform/replay/session.h"
#include "platform/web/best_runs.h"
#include "platform/web/display.h"
#include "platform/web/dom_keys.h"
#include "platform/web/gamepad.h"
#include "platform/web/keys.h"
#include "platform/web/pacing.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_speaker.h"

namespace {

std::array<char, 64> g_code{};  // the page writes a key's name here
std::string g_replay;           // the replay last asked for

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer() { return g_code.data(); }

// A key event of the keyboard for the key named in the code buffer.
// Returns 1 when the page should keep the browser's own action from it (a
// key of the game's).
EMSCRIPTEN_KEEPALIVE int web_key(int down) {
  g_code.back() = '\0';
  const int usb = platform::web::usb_for_code(g_code.data());
  if (usb <= 0) return 0;
  platform::web::keys::keyboard(usb, down != 0);
  return platform::web::is_game_key(usb) ? 1 : 0;
}

// The page lost the focus or was hidden: every held key goes up.
EMSCRIPTEN_KEEPALIVE void web_release_keys() { platform::web::keys::release_all(); }

// A gamepad at a poll: its buttons pressed (bit i: the standard mapping's
// button i) and its left stick; then the poll is over.
EMSCRIPTEN_KEEPALIVE void web_gamepad(int buttons, double x, double y) {
  platform::web::gamepad::pad_state(static_cast<std::uint32_t>(buttons), x, y);
}
EMSCRIPTEN_KEEPALIVE void web_gamepads_polled(double now) { platform::web::gamepad::polled(now); }

EMSCRIPTEN_KEEPALIVE void web_sound_start(int rate, int buffer_frames) {
  platform::web_speaker::start_live(rate, buffer_frames, platform::web::pacing::now_ms());
}

EMSCRIPTEN_KEEPALIVE float* web_audio_buffer(int frames) {
  static std::vector<float> buffer;
  buffer.resize(static_cast<std::size_t>(std::max(frames, 1)));
  return buffer.data();
}

EMSCRIPTEN_KEEPALIVE void web_audio_render(float* out, int frames, double now) {
  platform::web_speaker::render_live(out, frames, now);
}
EMSCRIPTEN_KEEPALIVE int web_sound_quiet() { return platform::web_speaker::quiet() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE void web_sound_resting() { platform::web_speaker::resting(); }

EMSCRIPTEN_KEEPALIVE double web_presentations() {
  return static_cast<double>(platform::web::presentations());
}
EMSCRIPTEN_KEEPALIVE const std::uint64_t* web_frame_hashes() { return platform::web::frame_hashes().data(); }
EMSCRIPTEN_KEEPALIVE double web_frame_hash_count() {
  return static_cast<double>(platform::web::frame_hashes().size());
}
EMSCRIPTEN_KEEPALIVE const platform::web::keys::LogEntry* web_key_log() {
  return platform::web::keys::log().data();
}
EMSCRIPTEN_KEEPALIVE int web_key_log_length() { return static_cast<int>(platform::web::keys::log().size()); }

// Where the picture lies in the canvas: x, y, width, height in device pixels.
EMSCRIPTEN_KEEPALIVE const int* web_shown_rect() {
  static int rect[4];
  const platform::letterbox::Rect& r = platform::web::display::shown();
  rect[0] = r.x;
  rect[1] = r.y;
  rect[2] = r.w;
  rect[3] = r.h;
  return rect;
}

// The run's replay so far (complete once the run is over), for the page's
// "Save replay"; its length in bytes through web_replay_length.
EMSCRIPTEN_KEEPALIVE const char* web_replay_text() {
  g_replay = replay::session::recorded_text();
  return g_replay.c_str();
}
EMSCRIPTEN_KEEPALIVE int web_replay_length() { return static_cast<int>(g_replay.size()); }
EMSCRIPTEN_KEEPALIVE int web_watching() { return platform::web::watching() ? 1 : 0; }

// The kept runs' best scores, oldest first: which of them the keeping rule
// removes (platform/replay/kept_replays.h), a byte a run, 1 to remove.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_runs_to_remove(const std::uint32_t* bests, int n) {
  static std::vector<std::uint8_t> remove;
  std::vector<replay::kept_run> runs;
  for (int i = 0; i < n; ++i) runs.push_back({std::to_string(i), bests[i]});
  remove.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
  for (const std::string& name : replay::runs_to_remove(runs)) remove[std::stoul(name)] = 1;
  return remove.data();
}

// A kept run was deleted in the page: the best on screen follows.
EMSCRIPTEN_KEEPALIVE void web_set_kept_best(double best) {
  platform::web::best_runs::set_kept_best(best > 0 && best <= 4294967295.0 ? static_cast<std::uint32_t>(best)
                                                                           : 0);
}

// The marks drawn over the picture last, one a line (for tests).
EMSCRIPTEN_KEEPALIVE const char* web_drawn_marks() {
  static std::string marks;
  marks = platform::web::best_runs::drawn_marks();
  return marks.c_str();
}

EMSCRIPTEN_KEEPALIVE const float* web_recording() { return platform::web_speaker::recorded().data(); }
EMSCRIPTEN_KEEPALIVE int web_recording_length() {
  return static_cast<int>(platform::web_speaker::recorded().size());
}

}  // extern "C"
