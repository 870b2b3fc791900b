// The window's key events as the bytes a PC keyboard sends (scan code set
// 1, platform/common/scancodes.h), handed to the game's keyboard handler
// one at a time. F11 and Alt+Enter switch fullscreen and never reach the
// game.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::keyboard {

void on_key(const SDL_KeyboardEvent& e);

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
