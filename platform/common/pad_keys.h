// SPDX-License-Identifier: MIT
// A gamepad as the keyboard the game knows: d-pad and left stick are the
// arrow keys, A (south) is Space, Start is Enter, Back is Escape, Y
// (north) is S, and a long press of Back begun on the game-over page is N
// (it ends the program there). The game cannot tell a pad from a keyboard:
// it gets the same set-1 bytes (platform/common/scancodes.h). The window
// build and the web page both map their pads here.
//
// A key held by two inputs at once (the stick and the d-pad, a pad and the
// keyboard) goes down when the first one presses it and up when the last
// one lets go: one make, one break. Nothing here knows about SDL or the
// browser: both back ends feed it their pads' state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/key_bindings.h"

namespace platform::pad {

// The pad's inputs that play.
enum class Input {
  up,
  down,
  left,
  right,
  south,
  start,
  back,
  north,
  east,
  west,
  left_shoulder,
  right_shoulder
};
constexpr int kInputs = 12;

// The input of a name, as the settings name them ("A", "B", "X", "Y",
// "Back", "Start", "Left Shoulder", "Right Shoulder", "D-pad Up", ...; in
// any case), -1 for none; and the name of an input.
int input_named(std::string_view name);
std::string name_of(Input in);

// The keys a pad can hold are the game's nine (bindings::GameKey: the
// arrows, Space, Enter, Escape, S and N), each at the position
// bindings::usb_of names; the keyboard's own presses of them join in.
using bindings::GameKey;
using bindings::kGameKeys;

// The stick's dead zone, of its full travel of 32767 each way (about
// 0.37): past it a direction goes down, back inside half of it it goes up.
constexpr int kDeadZone = 12000;
// A press of Back this long (ms), begun on the game-over page, is also N.
// Only there: holding on to the Back that ended a game does not end the
// program too, and N, which the game never clears, is not left latched for
// a later game-over page.
constexpr std::int64_t kLongPressMs = 1000;

// Whether the game shows its game-over page (the back end asks the game).
using GameOverTest = bool (*)();

struct Change {
  GameKey key;
  bool down;
  bool operator==(const Change&) const = default;
};

struct Mapper {
  std::array<std::uint16_t, kGameKeys> holders{};  // which inputs hold each key (one bit per source)
  // The key each input gives (-1: none): A Space, Start Enter, ... unless bound.
  std::array<std::int8_t, kInputs> key_for = {0, 1, 2, 3, 4, 5, 6, 7, -1, -1, -1, -1};
  std::array<bool, 4> stick{};      // the stick's directions past the dead zone: up, down, left, right
  std::int64_t back_since_ms = -1;  // Back held since then, begun on the game-over page (-1: not so)
  bool long_press_sent = false;
  GameOverTest on_game_over = nullptr;  // null: no long press at all
};

// A button or d-pad direction went down or up at `now_ms`.
// The pad's buttons as the player bound them: for each key (in the order
// of GameKey), the inputs bound to it (empty: as by default). A key bound
// loses its default inputs.
void bind(Mapper& m, const bindings::Bound& bound);

std::vector<Change> input(Mapper& m, Input in, bool down, std::int64_t now_ms);

// The left stick's axes (-32768..32767 each, down and right positive).
std::vector<Change> stick(Mapper& m, int x, int y);

// The keyboard pressed or let go a key the pad can hold too.
std::vector<Change> keyboard(Mapper& m, GameKey key, bool down);

// Time went on: a long press of Back becomes N (made and broken at once).
std::vector<Change> tick(Mapper& m, std::int64_t now_ms);

// The pads' keys let go (a pad removed, the window out of focus): one
// break for each key that a pad holds (keys the keyboard also holds stay
// held by it).
std::vector<Change> release_pads(Mapper& m);

}  // namespace platform::pad
