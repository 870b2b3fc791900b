// SPDX-License-Identifier: MIT
#include "platform/web/keys.h"

#include <array>
#include <utility>

#include "platform/common/scancodes.h"
#include "platform/platform.h"
#include "platform/replay/player.h"
#include "platform/replay/session.h"
#include "platform/web/gamepad.h"
#include "platform/web/web_platform.h"

namespace platform {
namespace {

void platform_own_keyboard_handler() {}

constexpr std::size_t kMaxLog = 1u << 16;
constexpr int kUsbEscape = 41;

struct Keys {
  KeyboardHandler handler = platform_own_keyboard_handler;
  std::uint8_t port = 0;
  std::array<bool, keys::kUsbLimit> held{};  // keys the keyboard holds, whose release is owed to the game
  std::vector<std::uint8_t> pending;         // bytes for the next presentation
  std::vector<web::keys::LogEntry> log;

  bool scripted = false;
  replay::player script;
  std::uint64_t made = 0;                             // presentations
  std::uint32_t waits = 0;                            // waits of more than 0 ms since the last presentation
  bool (*between_games)() = nullptr;                  // the title or the game-over page is up
  std::array<bool, keys::kUsbLimit> pad_held_back{};  // a pad's keys kept from the game until let go
};

Keys& k() {
  static Keys keys_state;
  return keys_state;
}

bool listening() { return k().handler != platform_own_keyboard_handler; }

void queue(const std::uint8_t* bytes, int count) {
  Keys& ks = k();
  if (ks.scripted || replay::session::playing()) return;
  ks.pending.insert(ks.pending.end(), bytes, bytes + count);
}

// While a replay is watched the keys only end it (Escape): true then.
bool watched(int usb, bool down) {
  if (!replay::session::playing()) return false;
  if (down && usb == kUsbEscape) web::quit_asked();
  return true;
}

// Escape between games: kept from the game (the page knows no such key).
bool held_back(int usb) {
  const Keys& ks = k();
  return usb == kUsbEscape && ks.between_games && ks.between_games();
}

// The bytes due now: the script's by their positions, else the page's.
void deliver_due() {
  Keys& ks = k();
  if (!listening()) return;
  if (ks.scripted) replay::deliver_due(ks.script, ks.made, ks.waits, web::keys::deliver);
  if (ks.pending.empty()) return;
  std::vector<std::uint8_t> bytes;
  bytes.swap(ks.pending);
  for (std::uint8_t b : bytes) web::keys::deliver(b);
}

}  // namespace

namespace web::keys {

const std::vector<LogEntry>& log() { return k().log; }

void use_script(std::vector<replay::KeyEvent> script) {
  Keys& ks = k();
  replay::replay r;
  r.events = std::move(script);
  ks.script = replay::make_player(std::move(r));
  ks.scripted = true;
}

void presented(std::uint64_t made) {
  Keys& ks = k();
  ks.made = made;
  ks.waits = 0;
}

void serve() { deliver_due(); }

void waiting() {
  ++k().waits;
  deliver_due();
}

void deliver(std::uint8_t byte) {
  Keys& ks = k();
  if (!listening()) return;  // nobody listens yet
  ks.port = byte;
  if (ks.log.size() < kMaxLog) ks.log.push_back({ks.made, byte, ks.waits});
  replay::session::byte_delivered(byte);
  ks.handler();
}

void keyboard(int usb, bool down) {
  if (usb <= 0 || usb >= ::platform::keys::kUsbLimit || watched(usb, down)) return;
  Keys& ks = k();
  const ::platform::keys::KeyBytes bytes = ::platform::keys::key_bytes(usb);
  bool& held = ks.held[static_cast<std::size_t>(usb)];
  if (down && !held && held_back(usb)) return;  // not held: its release goes nowhere either
  if (down) {
    // A key held down repeats its make code, as a keyboard's typematic
    // does (also where a pad holds the key already).
    queue(bytes.make, bytes.make_length);
    if (bytes.release_length > 0 && !held) {
      held = true;
      gamepad::keyboard_key(usb, true);
    }
  } else if (held) {
    held = false;
    if (gamepad::keyboard_key(usb, false)) queue(bytes.release, bytes.release_length);
  }
}

void pad(int usb, bool down) {
  if (watched(usb, down)) return;
  // Held back when pressed: its release goes nowhere either.
  bool& kept = k().pad_held_back[static_cast<std::size_t>(usb)];
  if (down && held_back(usb)) kept = true;
  if (kept) {
    kept = down;
    return;
  }
  const ::platform::keys::KeyBytes bytes = ::platform::keys::key_bytes(usb);
  if (down) {
    queue(bytes.make, bytes.make_length);
  } else {
    queue(bytes.release, bytes.release_length);
  }
}

void hold_back_escape_when(bool (*between_games)()) { k().between_games = between_games; }

void release_all() {
  Keys& ks = k();
  for (int usb = 0; usb < ::platform::keys::kUsbLimit; ++usb) {
    if (ks.held[static_cast<std::size_t>(usb)]) keyboard(usb, false);
  }
  gamepad::release();
}

void forget_all() {
  Keys& ks = k();
  ks.held.fill(false);
  ks.pending.clear();
  gamepad::forget();
}

}  // namespace web::keys

// ---- platform.h -------------------------------------------------------------

KeyboardHandler install_keyboard_handler(KeyboardHandler handler) {
  Keys& ks = k();
  const KeyboardHandler old = ks.handler;
  ks.handler = handler ? handler : platform_own_keyboard_handler;
  deliver_due();
  return old;
}

std::uint8_t read_keyboard_port() { return k().port; }

void end_of_interrupt() {}

}  // namespace platform
