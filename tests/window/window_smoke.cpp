// SPDX-License-Identifier: MIT
// The window platform end to end under SDL's dummy drivers: the display
// opens, frames are paced, key events of the window reach the game's
// handler as PC keyboard bytes, a quit request is seen, and everything
// closes again.
//
// One case per process (CTest runs each on its own): a quit request, once
// seen, lasts for the rest of the process, as it does for the game.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/keyboard.h"

namespace {

std::vector<std::uint8_t> received;

void record_byte() {
  received.push_back(platform::read_keyboard_port());
  platform::end_of_interrupt();
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char b[4];
  for (std::uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  return s.empty() ? "(nothing)" : s;
}

void push_key(Uint32 type, SDL_Scancode sc, bool repeat = false, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = sc;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void push_window_event(Uint8 event) {
  SDL_Event e{};
  e.window.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

// Presents one frame and returns the bytes the handler got meanwhile.
std::vector<std::uint8_t> after_present() {
  received.clear();
  platform::present();
  return received;
}

void expect_bytes(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                  const char* what) {
  EXPECT_EQ(got, want) << what << ": got " << hex(got) << ", want " << hex(want);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The steady clock in microseconds, as the frame log stamps its lines.
long long steady_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum class quit_by { closing_the_window, a_signal };

// The whole round, ended by the given quit request.
void play_a_round(quit_by how) {
  static bool played = false;
  if (played) GTEST_SKIP() << "one case per process: run it with --gtest_filter";
  played = true;
  const bool by_signal = how == quit_by::a_signal;
  const std::string frame_log =
      ::testing::TempDir() + "window_smoke_frames_" + std::to_string(::getpid()) + ".log";
  std::remove(frame_log.c_str());
  setenv("SKYLANCE_FRAME_LOG", frame_log.c_str(), 1);
  // SDL's dummy drivers, and settings of the test's own, never the player's.
  // (Set here: CTest's ENVIRONMENT takes only one variable through
  // gtest_discover_tests.)
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The dummy window never has the focus, and SDL keeps pads' input from a
  // window without it unless told otherwise.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  const std::string config = ::testing::TempDir() + "window_smoke_config_" + std::to_string(::getpid());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  const platform::KeyboardHandler own = platform::install_keyboard_handler(record_byte);
  EXPECT_TRUE(own != nullptr && own != record_byte) << "the platform's own handler comes first";

  platform::set_video_mode(0x13);
  ASSERT_FALSE(platform::quit_requested()) << "the display opens";

  std::uint8_t rgb[768];
  for (int i = 0; i < 768; ++i) rgb[i] = static_cast<std::uint8_t>(i % 64);
  platform::set_palette(rgb);
  std::uint8_t* screen = platform::screen_buffer();
  for (int i = 0; i < platform::kScreenBytes; ++i) screen[i] = static_cast<std::uint8_t>(i / 320);

  // Pacing: 10 frames after the first take 10/30 s, give or take a loaded machine.
  int presentations = 0;
  platform::present();
  ++presentations;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i, ++presentations) platform::present();
  const double ten = seconds_since(start);
  EXPECT_TRUE(ten >= 0.32 && ten < 0.8) << "10 frames took " + std::to_string(ten) + " s";

  // A sound cue's wait is counted on the frame's clock, not slept: a frame
  // with a 20 ms cue lasts a period all the same, and is shown at its start.
  // (The bounds on a wait's own time stay well under what it asks, so a wait
  // that sleeps fails them, and leave room for the event pump of a busy machine.)
  auto t = std::chrono::steady_clock::now();
  platform::wait_ms(20);
  const double counted = seconds_since(t);
  EXPECT_LT(counted, 0.012) << "wait_ms(20) took " + std::to_string(counted) + " s";
  const int cue_frame = presentations;
  const long long cue_frame_start = steady_us();
  platform::present();
  ++presentations;
  const double period = seconds_since(t);
  EXPECT_TRUE(period >= 0.030 && period < 0.06)
      << "the frame with a 20 ms cue lasted " + std::to_string(period) + " s";

  // A frame whose waits are longer than a period lasts as long as they do;
  // the keyboard is served in a wait.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  received.clear();
  t = std::chrono::steady_clock::now();
  platform::wait_ms(50);
  EXPECT_LT(seconds_since(t), 0.025) << "wait_ms(50) returns at once";
  expect_bytes(received, {0x39}, "Space pressed before a wait reaches the game in it");
  push_key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  expect_bytes(after_present(), {0xB9}, "Space released");
  ++presentations;
  const double long_frame = seconds_since(t);
  EXPECT_TRUE(long_frame >= 0.045 && long_frame < 0.1)
      << "the frame with a 50 ms wait lasted " + std::to_string(long_frame) + " s";

  // Key events become set-1 bytes.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_UP);
  push_key(SDL_KEYUP, SDL_SCANCODE_UP);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
  push_key(SDL_KEYUP, SDL_SCANCODE_KP_ENTER);
  expect_bytes(after_present(), {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x1C, 0xE0, 0x9C}, "Up and keypad Enter");
  ++presentations;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN);
  push_key(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE);  // twice: the game held and let go again at once
  push_key(SDL_KEYUP, SDL_SCANCODE_PAUSE);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE);
  push_key(SDL_KEYUP, SDL_SCANCODE_PAUSE);
  expect_bytes(after_present(), {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA},
               "Print Screen, and Pause (the window's own key)");
  ++presentations;

  // Auto-repeat repeats the make code; losing the focus releases held keys.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A, true);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  push_key(SDL_KEYUP, SDL_SCANCODE_A);              // already released for the game
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);  // back at once: the game is not held
  std::vector<std::uint8_t> got = after_present();
  ++presentations;
  const bool released_both = got.size() == 7 && ((got[4] == 0x9E && got[5] == 0xE0 && got[6] == 0xCB) ||
                                                 (got[4] == 0xE0 && got[5] == 0xCB && got[6] == 0x9E));
  EXPECT_TRUE(got.size() >= 4 && got[0] == 0x1E && got[1] == 0x1E && got[2] == 0xE0 && got[3] == 0x4B &&
              released_both)
      << "repeat and focus loss: got " + hex(got);

  // Out of focus the game is held inside present(): held keys released,
  // keys dropped, nothing presented; focus back, it goes on.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);
  expect_bytes(after_present(), {0xE0, 0x4D}, "Right held");
  ++presentations;
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);  // while held: never reaches the game
    push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  });
  t = std::chrono::steady_clock::now();
  got = after_present();
  const double held_for = seconds_since(t);
  later.join();
  ++presentations;
  EXPECT_GE(held_for, 0.29) << "the game was not held while out of focus";
  expect_bytes(got, {0xE0, 0xCD}, "focus lost while Right was held, then Space while held");
  push_key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  const int after_hold = presentations;
  const long long after_hold_start = steady_us();
  expect_bytes(after_present(), {}, "Space let go after the hold");
  ++presentations;

  // The Pause key holds the game too, and its bytes never reach the game.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE);
  push_key(SDL_KEYUP, SDL_SCANCODE_PAUSE);
  std::thread unpause([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    push_key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE);
    push_key(SDL_KEYUP, SDL_SCANCODE_PAUSE);
  });
  t = std::chrono::steady_clock::now();
  got = after_present();
  const double paused_for = seconds_since(t);
  unpause.join();
  ++presentations;
  EXPECT_GE(paused_for, 0.29) << "Pause did not hold the game";
  expect_bytes(got, {}, "Pause pressed twice");

  // A gamepad plugged in while the game runs: SDL's virtual pad, seen by
  // the game as the keyboard's bytes; the stick and the keyboard together
  // hold one key; unplugged while a button is down, the key is let go.
  const int pad_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                  SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(pad_index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(pad_index);  // the test's own handle, to move its sticks and buttons
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  expect_bytes(after_present(), {}, "a pad plugged in");
  ++presentations;
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  expect_bytes(after_present(), {0x39}, "A");
  ++presentations;
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 30000);
  expect_bytes(after_present(), {0xE0, 0x4D}, "the stick to the right");
  ++presentations;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT);  // the keyboard joins the stick
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 2000);
  expect_bytes(after_present(), {}, "the stick let go while the keyboard holds Right");
  ++presentations;
  push_key(SDL_KEYUP, SDL_SCANCODE_RIGHT);
  expect_bytes(after_present(), {0xE0, 0xCD}, "Right let go by both");
  ++presentations;
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(pad_index);
  expect_bytes(after_present(), {0xB9}, "the pad unplugged while A was down");
  ++presentations;

  // The fullscreen shortcuts never reach the game; Alt itself does.
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LALT);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, false, KMOD_LALT);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, true);  // Alt let go while Enter repeats
  push_key(SDL_KEYUP, SDL_SCANCODE_LALT);
  push_key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_F11);
  push_key(SDL_KEYUP, SDL_SCANCODE_F11);
  expect_bytes(after_present(), {0x38, 0xB8}, "Alt+Enter and F11");
  ++presentations;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  push_key(SDL_KEYUP, SDL_SCANCODE_RETURN);
  expect_bytes(after_present(), {0x1C, 0x9C}, "Enter alone");
  ++presentations;

  // The window's own keys never reach the game: the volume keys, Ctrl+plus
  // and Ctrl+minus (Ctrl itself does).
  for (SDL_Scancode sc : {SDL_SCANCODE_EQUALS, SDL_SCANCODE_MINUS, SDL_SCANCODE_VOLUMEUP}) {
    push_key(SDL_KEYDOWN, sc);
    push_key(SDL_KEYUP, sc);
  }
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_EQUALS, false, KMOD_LCTRL);
  push_key(SDL_KEYUP, SDL_SCANCODE_EQUALS, false, KMOD_LCTRL);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_MINUS, false, KMOD_LCTRL);
  push_key(SDL_KEYUP, SDL_SCANCODE_MINUS, false, KMOD_LCTRL);
  push_key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
  expect_bytes(after_present(), {0x1D, 0x9D}, "the volume keys, Ctrl+plus and Ctrl+minus");
  ++presentations;

  // Keys as bound: Left Ctrl and X fire, Space does not; two keys bound to
  // one hold it until both let go. Unbound keys send as ever.
  platform::bindings::Bound bound{};
  bound[static_cast<int>(platform::bindings::GameKey::fire)] = {SDL_SCANCODE_LCTRL, SDL_SCANCODE_X};
  platform::keyboard::bind(bound);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
  push_key(SDL_KEYUP, SDL_SCANCODE_SPACE);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_X);
  push_key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
  expect_bytes(after_present(), {0x39}, "Space bound away, Left Ctrl and X bound to fire");
  ++presentations;
  push_key(SDL_KEYUP, SDL_SCANCODE_X);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_S);
  push_key(SDL_KEYUP, SDL_SCANCODE_S);
  expect_bytes(after_present(), {0xB9, 0x1F, 0x9F}, "fire let go by the last key; S as ever");
  ++presentations;
  platform::keyboard::bind({});

  // Escape between games is held back, make and break; in play it goes.
  static bool between = true;
  platform::keyboard::hold_back_escape_when([] { return between; });
  push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  push_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  expect_bytes(after_present(), {}, "Escape between games");
  ++presentations;
  between = false;
  push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  expect_bytes(after_present(), {0x01}, "Escape in play");
  ++presentations;
  between = true;  // the game over page came: the release is still owed
  push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, true);
  push_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  expect_bytes(after_present(), {0x81}, "Escape held from play into the game-over page");
  ++presentations;
  platform::keyboard::hold_back_escape_when(nullptr);

  // Bytes that come while the platform's own handler is in place are dropped.
  EXPECT_EQ(platform::install_keyboard_handler(own), record_byte) << "install returns the previous handler";
  push_key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  expect_bytes(after_present(), {}, "Escape without the game's handler");
  ++presentations;
  platform::install_keyboard_handler(record_byte);
  push_key(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
  expect_bytes(after_present(), {0x81}, "Escape released with the game's handler back");
  ++presentations;

  // The quit request: closing the window, or a signal.
  EXPECT_FALSE(platform::quit_requested()) << "no quit request yet";
  if (by_signal) {
    std::raise(SIGINT);
  } else {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    platform::present();
    ++presentations;
  }
  EXPECT_TRUE(platform::quit_requested())
      << (by_signal ? "quit requested by a signal" : "quit requested by closing the window");

  platform::install_keyboard_handler(own);
  platform::set_video_mode(0x03);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "mode 3 closes the display";

  // One line per presentation, in microseconds: the time, rising; the waits
  // asked for during the frame, the time they took, and how late the frame
  // woke after its deadline.
  std::ifstream log(frame_log);
  std::vector<long long> times;
  std::vector<long long> asked;
  std::vector<long long> took;
  for (std::string line; std::getline(log, line);) {
    std::istringstream fields(line);
    long long at = 0, a = -1, w = -1, late = -1;
    fields >> at >> a >> w >> late;
    EXPECT_TRUE(!fields.fail() && a >= 0 && w >= 0 && late >= 0) << "frame log line \"" + line + "\"";
    times.push_back(at);
    asked.push_back(a);
    took.push_back(w);
  }
  EXPECT_EQ(times.size(), static_cast<std::size_t>(presentations))
      << "the frame log has a line per presentation";
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << "frame log rises";
  // The frame after the first 10 held the 20 ms wait, the one after it the
  // 50 ms one: counted, and next to no time taken. Each frame was on the
  // screen at once, the one with a cue and the one after a hold alike.
  if (times.size() > 13) {
    EXPECT_TRUE(asked[11] == 20000 && took[11] < 12000)
        << "the 20 ms wait is logged: " + std::to_string(asked[11]) + " us asked, " +
               std::to_string(took[11]) + " us taken";
    EXPECT_TRUE(asked[12] == 50000 && took[12] < 25000) << "the 50 ms wait is logged";
    EXPECT_TRUE(asked[13] == 0 && took[13] == 0) << "the frame after it waited for nothing";
  }
  ASSERT_GT(times.size(), static_cast<std::size_t>(after_hold));
  // (Less than the cue's 20 ms: drawing into the window takes a few.)
  EXPECT_LT(times[static_cast<std::size_t>(cue_frame)] - cue_frame_start, 15000)
      << "the frame with a cue is shown at once";
  EXPECT_LT(times[static_cast<std::size_t>(after_hold)] - after_hold_start, 25000)
      << "the frame after the hold is shown at once";
  if (times.size() > 10) {
    const long long interval = times[10] - times[9];
    EXPECT_TRUE(interval > 30000 && interval < 60000)
        << "frame log interval " + std::to_string(interval) + " us";
  }

  log.close();
  std::remove(frame_log.c_str());
}

}  // namespace

TEST(WindowSmoke, QuitByClosingTheWindow) { play_a_round(quit_by::closing_the_window); }

TEST(WindowSmoke, QuitByASignal) { play_a_round(quit_by::a_signal); }
