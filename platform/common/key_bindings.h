// SPDX-License-Identifier: MIT
// The game's keys as the player binds them in the settings
// (`key_fire = Space, Left Ctrl`): which key positions send the bytes of
// which of the game's keys. A game key that is not bound keeps every key
// that sends its bytes today (both Enters, the arrows and the keypad's);
// a bound one has only the keys it names. Key names are those SDL gives
// the positions ("Left Ctrl", "Space", "W", "Keypad 8", ...), in any case;
// the comma key is "Comma", since a comma parts the names of a line.
// Nothing here knows about SDL: positions are USB numbers, as in
// platform/common/scancodes.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/scancodes.h"

namespace platform::bindings {

// Whether two key or button names are the same, in any case (ASCII).
bool same_name(std::string_view a, std::string_view b);

enum class GameKey { up, down, left, right, fire, enter, escape, sound, quit };
inline constexpr int kGameKeys = 9;

// "key_up", "key_fire", ... for each game key.
const char* setting_name(GameKey k);

// The position whose bytes a game key sends (Up, Space, Enter, S, N, ...),
// and the game key that sends the bytes of a position (-1: none).
int usb_of(GameKey k);
int game_key_at(int usb);

// The position of a key name (-1: no such key), and the name of a position.
int usb_named(std::string_view name);
std::string name_of(int usb);

// What a key of the window itself does: F11 and Alt+Enter switch
// fullscreen, Ctrl+plus and Ctrl+minus step the window's size, minus and
// equals (and the keyboard's volume keys) set the speaker's loudness, P
// and Pause hold the game, F1 shows the controls, Ctrl+Q ends the program
// (on the title and the game-over page; in play it is Q). `none` for a
// key that goes to the game.
enum class WindowAction { none, fullscreen, bigger, smaller, louder, softer, hold, controls, quit };

// The window's own action of the key at `usb`, pressed with Alt or Ctrl
// held or not (a key that wants neither acts with them held too).
WindowAction window_action(int usb, bool alt, bool ctrl);

// Keys of the window itself, never bound and never the game's: those of
// window_action that want no Alt or Ctrl (F1, F11, P, Pause, minus,
// equals, the volume keys).
bool window_own(int usb);

// For each game key, the positions bound to it (empty: as by default).
using Bound = std::array<std::vector<int>, kGameKeys>;

// What each key position sends: the position whose bytes go to the game,
// or -1 for nothing.
struct Table {
  std::array<std::int16_t, keys::kUsbLimit> sends{};
};

Table make_table(const Bound& bound);

// The positions that send the bytes of game key `k` under `t`.
std::vector<int> keys_sending(const Table& t, GameKey k);

// What to tell the player of each game key left as by default whose own
// key another binding took ("'S' (key_down) was key_sound's key:
// key_sound has none now").
std::vector<std::string> keys_taken(const Bound& bound);

}  // namespace platform::bindings
