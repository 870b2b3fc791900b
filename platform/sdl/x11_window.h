// What SDL does not tell about the game's window on X: its real size, a
// window manager that makes windows fullscreen, and the window or the
// display taken away from outside.
//
// Everything here answers "unknown" (false) where the window is not on X
// (Wayland, the dummy and offscreen drivers, other systems).
#pragma once

#include <SDL.h>

namespace platform::x11 {

// Starts watching the window. `lost_display` is called (and must not
// return) when the connection to the display breaks.
void watch(SDL_Window* window, void (*lost_display)());

// Stops watching; call after the window is destroyed and before the
// display closes. Waits for X's answers to what was sent so far, so that
// errors caused by a window that was already gone are taken here and not
// by X's default handler (which would end the program).
void forget();

// The window's size as the X server has it (SDL keeps its own idea, which
// a window manager that ignores a request can make wrong).
bool real_size(int* width, int* height);

// True once the window was destroyed by someone else (xdotool
// windowclose, xkill of the window, ...).
bool window_gone();

// True when no window manager runs that can make a window fullscreen: SDL's
// own fullscreen then waits for an answer that never comes, and the game
// makes the window cover the screen itself.
bool no_fullscreen_manager();

}  // namespace platform::x11
