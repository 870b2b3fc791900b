// SPDX-License-Identifier: MIT
// The machine of platform.h in a window, through SDL2: the display memory
// and the rhythm of presentations, the program's mode changes and its end.
// Each service lives in a file of its own (platform/sdl/README.md).
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

#include "platform/platform.h"
#include "platform/replay/session.h"
#include "platform/sdl/display.h"
#include "platform/sdl/events.h"
#include "platform/sdl/frame_log.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/settings_file.h"
#include "platform/sdl/timing.h"

namespace platform {
namespace {

std::array<std::uint8_t, kScreenBytes> g_screen{};
bool g_no_display = false;        // the display could not be opened: the game ends itself
std::int64_t g_woke_late_us = 0;  // how late the wait before this frame's update woke
std::int64_t g_woke_at = 0;       // when it woke, in counter ticks (0: not yet)

// The frame goes to the screen as soon as it is drawn; the wait for the
// next frame comes after it, and the keys pressed meanwhile reach the game
// right before its next update, whose frame is then shown at once.
void show_frame() {
  if (display::draw(g_screen.data())) display::show();
  frame_log::presented(g_woke_late_us,
                       g_woke_at > 0 ? timing::ticks_to_us(timing::now_ticks() - g_woke_at) : 0);
  sdl_audio::presented();
  replay::session::presented(g_screen.data());
}

}  // namespace

void set_video_mode(int mode) {
  if (mode == 0x13) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return;
    if (display::open()) {
      keyboard::bind(settings_file::current().keys);
      quit_signals::install();
      gamepad::open();
      sdl_audio::open();
    } else {
      g_no_display = true;
    }
  } else if (mode == 0x03) {
    keyboard::release_held();
    keyboard::forget_held();
    gamepad::close();
    display::close();
    sdl_audio::close();
    frame_log::close();
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

std::uint8_t* screen_buffer() { return g_screen.data(); }

void present() {
  g_woke_late_us = timing::show_then_wait(show_frame, events::pump);
  g_woke_at = timing::now_ticks();
  if (hold::held()) {
    hold::wait_while_held(quit_requested);
    timing::restart_rhythm();
  }
}

void set_palette(const std::uint8_t rgb[768]) { display::set_palette(rgb); }

void data_loaded() {
  events::pump();
  replay::session::loaded();
}

// A cue's wait is counted on the frame's clock and slept off after the
// frame is shown (platform/common/frame_pacer.h): the tone already stands
// at its place on the speaker's timeline, and what the keyboard sent by now
// reaches the game.
void wait_ms(int ms) {
  if (ms <= 0) return;
  replay::session::waiting();
  const std::int64_t us = static_cast<std::int64_t>(ms) * 1000 / timing::speed();
  sdl_audio::waited(std::max(1, ms / timing::speed()));
  timing::count_wait(us);
  const std::int64_t start = timing::now_ticks();
  events::pump();
  frame_log::waited(us, timing::ticks_to_us(timing::now_ticks() - start));
}

std::uint32_t calendar_seconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

bool quit_requested() {
  // Once asked, always: the window destroyed from outside is forgotten with
  // the display, and the run's replay, finished after that, must still say
  // that the run was ended from outside.
  static bool asked = false;
  asked = asked || g_no_display || events::quit_seen() || quit_signals::received() ||
          display::window_gone() || replay::session::quit_due();
  return asked;
}

}  // namespace platform
