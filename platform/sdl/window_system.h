// SPDX-License-Identifier: MIT
// What the window system knows better than SDL about the game's window: its
// real size, whether anyone can make it fullscreen, and the window or the
// connection to the display taken away from outside.
//
// The build picks one answer for the system it is made for (CMakeLists.txt):
// the X server's (../x11/window_system.cpp) where X11 is there, on Windows
// SDL's answers and the end of the session watched
// (../windows/window_system.cpp), else SDL's own view alone
// (fallback/window_system.cpp), where every question here
// answers "unknown" (false) and SDL's answers stand. On an X build, a
// window that is not on X (Wayland, the dummy and offscreen drivers) gets
// "unknown" too.
#pragma once

#include <SDL.h>

namespace platform::window_system {

// Why no window system can be there at all (on X: neither DISPLAY nor
// WAYLAND_DISPLAY is set), or null where one may be.
const char* no_display();

// The display the window opens on, for messages ("" where unnamed).
const char* display_name();

// Starts watching the window. `lost_display` is called (and must not
// return) when the connection to the display breaks.
void watch(SDL_Window* window, void (*lost_display)());

// Stops watching; call after the window is destroyed and before the
// display closes. Takes the system's answers to what was sent so far, so
// that errors caused by a window that was already gone end up here and not
// in a default handler that would end the program.
void forget();

// The window's size as the window system has it (SDL keeps its own idea,
// which a window manager that ignores a request can make wrong).
bool real_size(int* width, int* height);

// True once the window was destroyed by someone else (xdotool
// windowclose, xkill of the window, ...).
bool window_gone();

// True when nobody runs who can make a window fullscreen: SDL's own
// fullscreen then waits for an answer that never comes, and the game makes
// the window cover the screen itself.
bool no_fullscreen_manager();

}  // namespace platform::window_system
