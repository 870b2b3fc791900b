// SPDX-License-Identifier: MIT
// Gamepads through SDL's game-controller API, connected and removed while
// the game runs, as the keyboard the game knows (platform/common/pad_keys.h).
#pragma once

#include <SDL.h>

#include "platform/common/pad_keys.h"

namespace platform::gamepad {

// Starts and stops listening for pads (when the display opens and closes;
// not at all where the settings turn the gamepad off).
void open();
void close();

// How the long press of Back knows the game-over page (the entry hands
// over the game's own test).
void set_game_over_test(pad::GameOverTest on_game_over);

// A controller event (device added or removed, a button, an axis).
void on_event(const SDL_Event& e);

// The keyboard pressed or let go the key at `usb`: true when the game must
// get its bytes (false where a pad already holds the key, or still does).
bool keyboard_key(int usb, bool down);

// True for keys that a pad can hold too.
bool shared_key(int usb);

// Time goes on (a long press of Back).
void tick();

// Every key a pad holds let go (the window lost the focus).
void release();

}  // namespace platform::gamepad
