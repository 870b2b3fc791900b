// SPDX-License-Identifier: MIT
// The window's icon: the program's own icon, the same picture the desktop shows.
#pragma once

struct SDL_Window;

namespace platform {

// Sets the icon of the window. A window without an icon still plays, so a
// failure here changes nothing else.
void set_window_icon(SDL_Window* window);

}  // namespace platform
