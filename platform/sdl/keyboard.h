// SPDX-License-Identifier: MIT
// The window's key events as the bytes a PC keyboard sends (scan code set
// 1, platform/common/scancodes.h), handed to the game's keyboard handler
// one at a time. The window's own keys (F11 and Alt+Enter, Ctrl+plus and
// Ctrl+minus, minus and equals, P, F1) never reach the game.
//
// Escape is held back on the title and the game-over page: there the game
// would latch it, and the next game would end at once with no points. The
// game's rule is unchanged (a replay records the bytes the game received).
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/key_bindings.h"

namespace platform::keyboard {

void on_key(const SDL_KeyboardEvent& e);

// Escape is held back while `between_games` says the title or the
// game-over page is up (the program's own probe of the game).
void hold_back_escape_when(bool (*between_games)());

// The game's keys as the settings bind them (key_bindings.h).
void bind(const bindings::Bound& bound);

// True for a key kept from the game on the page it shows now.
bool held_back(int usb);

// Sends the release of every key the game holds (the window lost the focus,
// or closes).
void release_held();

// Hands one byte to the game's handler as if the keyboard had sent it (a
// replay's bytes).
void deliver_byte(std::uint8_t byte);

// The make (down) or break bytes of the key at USB position `usb`, for a
// key that a gamepad presses.
void send_key(int usb, bool down);

// Forgets held and swallowed keys without sending anything (the window is gone).
void forget_held();

}  // namespace platform::keyboard
