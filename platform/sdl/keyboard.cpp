// SPDX-License-Identifier: MIT
#include "platform/sdl/keyboard.h"

#include <array>
#include <cstdint>

#include "platform/common/key_bindings.h"
#include "platform/common/scancodes.h"
#include "platform/platform.h"
#include "platform/replay/session.h"
#include "platform/sdl/display.h"
#include "platform/sdl/events.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/volume.h"

namespace platform {
namespace {

void platform_own_keyboard_handler() {}

struct Keys {
  KeyboardHandler handler = platform_own_keyboard_handler;
  std::uint8_t port = 0;
  std::array<bool, SDL_NUM_SCANCODES> held{};             // keys whose release is owed to the game
  std::array<bool, SDL_NUM_SCANCODES> swallowed{};        // shortcut keys kept from the game until released
  bool (*between_games)() = nullptr;                      // the title or the game-over page is up
  bindings::Table table = bindings::make_table({});       // what each key sends
  std::array<std::int16_t, SDL_NUM_SCANCODES> sent_as{};  // the key whose bytes a held key sent
  std::array<std::uint8_t, SDL_NUM_SCANCODES> holders{};  // the keys holding each key the game got
  std::array<bool, SDL_NUM_SCANCODES> pad_held_back{};    // a pad's keys kept from the game until let go
};

Keys& keys_state() {
  static Keys k;
  return k;
}

void hand_over(std::uint8_t byte) {
  Keys& k = keys_state();
  k.port = byte;
  k.handler();
}

// A byte of the window's keyboard: to the game and into the run's replay;
// while a replay plays, the keyboard is not the game's.
void deliver(std::uint8_t byte) {
  Keys& k = keys_state();
  if (k.handler == platform_own_keyboard_handler) return;  // nobody listens
  if (replay::session::playing()) return;
  hand_over(byte);
  replay::session::byte_delivered(byte);
}

void deliver_all(const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) deliver(bytes[i]);
}

// The window's own keys, which never reach the game (true when `e` is
// one; the list is bindings::window_action's). SDL numbers its scancodes
// as USB numbers the key positions.
bool window_key(const SDL_KeyboardEvent& e) {
  const int usb = e.keysym.scancode;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  const bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
  switch (bindings::window_action(usb, alt, ctrl)) {
    case bindings::WindowAction::fullscreen:
      if (!e.repeat) display::toggle_fullscreen();
      return true;
    case bindings::WindowAction::bigger:
      if (!e.repeat) display::step_scale(1);
      return true;
    case bindings::WindowAction::smaller:
      if (!e.repeat) display::step_scale(-1);
      return true;
    case bindings::WindowAction::louder:
      volume::step(1);
      return true;
    case bindings::WindowAction::softer:
      volume::step(-1);
      return true;
    case bindings::WindowAction::hold:
      if (!e.repeat) hold::pause_key();
      return true;
    case bindings::WindowAction::controls:
      if (!e.repeat) hold::show_controls();
      return true;
    case bindings::WindowAction::quit: {
      // Between games the program ends, as when its window is closed; in
      // play Ctrl+Q is Q (a game key may be bound to it).
      bool (*between)() = keys_state().between_games;
      if (!between || !between()) return false;
      if (!e.repeat) events::request_quit();
      return true;
    }
    case bindings::WindowAction::none:
      break;
  }
  return false;
}

// The keyboard let go a key it held: its break, unless a pad still holds it.
void release(int sc) {
  Keys& k = keys_state();
  k.held[sc] = false;
  const int to = k.sent_as[sc];
  if (k.holders[to] > 0 && --k.holders[to] > 0) return;  // another key bound to it still holds it
  if (gamepad::shared_key(to) && !gamepad::keyboard_key(to, false)) return;
  const keys::KeyBytes b = keys::key_bytes(to);
  deliver_all(b.release, b.release_length);
}

}  // namespace

namespace keyboard {

void on_key(const SDL_KeyboardEvent& e) {
  Keys& k = keys_state();
  const int sc = e.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  if (e.type == SDL_KEYDOWN) {
    if (hold::controls_shown()) {  // the controls page: any key takes it away
      k.swallowed[sc] = true;
      if (!e.repeat) hold::controls_key();
      return;
    }
    if (window_key(e)) {
      k.swallowed[sc] = true;
      return;
    }
    if (replay::session::playing()) {  // watching a replay: the keyboard only ends or holds it
      if (sc == SDL_SCANCODE_ESCAPE) events::request_quit();
      return;
    }
    if (k.swallowed[sc] && e.repeat) return;  // Alt let go while Enter repeats
    k.swallowed[sc] = false;
    if (hold::held()) return;  // the game is held: only P or Pause lets it go on
    const int to = k.held[sc] ? k.sent_as[sc] : k.table.sends[sc];
    if (to < 0 || (held_back(to) && !k.held[sc])) {
      k.swallowed[sc] = true;  // bound away, or Escape between games
      return;
    }
    if (held_back(to)) return;  // held since play: its release is still owed
    const keys::KeyBytes b = keys::key_bytes(to);
    if (!k.held[sc] && b.release_length > 0) {
      k.held[sc] = true;
      k.sent_as[sc] = static_cast<std::int16_t>(to);
      // Another key bound to the same game key holds it, or a pad does:
      // the game has had its make.
      if (k.holders[to]++ > 0) return;
      if (gamepad::shared_key(to) && !e.repeat && !gamepad::keyboard_key(to, true)) return;
    }
    deliver_all(b.make, b.make_length);
  } else {
    if (k.swallowed[sc]) {
      k.swallowed[sc] = false;
      return;
    }
    if (!k.held[sc]) return;  // already released (focus lost) or never pressed here
    release(sc);
  }
}

bool held_back(int usb) {
  bool (*between)() = keys_state().between_games;
  return usb == SDL_SCANCODE_ESCAPE && between && between();
}

void hold_back_escape_when(bool (*between_games)()) { keys_state().between_games = between_games; }

void bind(const bindings::Bound& bound) { keys_state().table = bindings::make_table(bound); }

void release_held() {
  Keys& k = keys_state();
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (k.held[sc]) release(sc);
  }
  gamepad::release();
}

void send_key(int usb, bool down) {
  // Held back when pressed: its release goes nowhere either.
  bool& kept = keys_state().pad_held_back[static_cast<std::size_t>(usb)];
  if (down && held_back(usb)) kept = true;
  if (kept) {
    kept = down;
    return;
  }
  const keys::KeyBytes b = keys::key_bytes(usb);
  if (down) {
    deliver_all(b.make, b.make_length);
  } else {
    deliver_all(b.release, b.release_length);
  }
}

void deliver_byte(std::uint8_t byte) {
  if (keys_state().handler != platform_own_keyboard_handler) hand_over(byte);
}

void forget_held() {
  keys_state().held.fill(false);
  keys_state().swallowed.fill(false);
  keys_state().holders.fill(0);
}

}  // namespace keyboard

// ---- platform.h ---------------------------------------------------------------

KeyboardHandler install_keyboard_handler(KeyboardHandler handler) {
  Keys& k = keys_state();
  const KeyboardHandler old = k.handler;
  k.handler = handler ? handler : platform_own_keyboard_handler;
  return old;
}

std::uint8_t read_keyboard_port() { return keys_state().port; }

void end_of_interrupt() {}

}  // namespace platform
