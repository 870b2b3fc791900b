// SPDX-License-Identifier: MIT
// Gamepads through the Gamepad API (standard mapping) as the keyboard the
// game knows: the page hands over each pad's buttons and left stick at
// every poll, and the window build's mapping (platform/common/pad_keys.h:
// the keys, the stick's dead zone, the long press of Back) makes them keys.
#pragma once

#include <cstdint>

#include "platform/common/pad_keys.h"

namespace platform::web::gamepad {

// How the long press of Back knows the game-over page (the entry hands
// over the game's own test).
void set_game_over_test(pad::GameOverTest on_game_over);

// One pad at a poll: its pressed buttons (bit i for the standard mapping's
// button i) and its left stick (-1 to 1, down and right positive).
void pad_state(std::uint32_t buttons, double x, double y);

// Every pad has been told at this poll, at `now_ms`: their changes go to
// the game as keys.
void polled(double now_ms);

// The keyboard pressed or let go the key at `usb`: true when the game must
// get its bytes (false where a pad still holds the key).
bool keyboard_key(int usb, bool down);

// Every key a pad holds let go (the page lost the focus or was hidden); a
// button still held is pressed again at the next poll.
void release();

// Text mode: nothing is held any more.
void forget();

}  // namespace platform::web::gamepad
