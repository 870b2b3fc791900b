// SPDX-License-Identifier: MIT
// The browser's names of key positions (KeyboardEvent.code) as the USB
// position numbers that platform/common/scancodes.h turns into the bytes a
// PC keyboard sends. Named by position, so the bytes do not depend on the
// keyboard layout chosen in the desktop, as in the window build.
#pragma once

#include <string_view>

namespace platform::web {

// The USB position number of a KeyboardEvent.code ("KeyA", "ArrowUp",
// "NumpadEnter", ...), or 0 for a name the table does not know.
int usb_for_code(std::string_view code);

// True for the keys the game itself reads (the arrows, Space, Enter,
// Escape, S and N): the page keeps the browser's own action from them, so
// that arrows and Space do not scroll the page.
bool is_game_key(int usb);

}  // namespace platform::web
