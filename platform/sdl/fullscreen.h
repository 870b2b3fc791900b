// SPDX-License-Identifier: MIT
// The fullscreen policy: the window covers the screen when the player asks
// for it (F11, Alt+Enter; --fullscreen and --window, else the settings, at
// the start). Presses in quick succession are taken together and made
// once, at the next presentation. Where a window manager can make windows
// fullscreen it does; without one, SDL would wait for it at every switch
// (a tenth of a second) and then believe the window covers the screen when
// it does not, so there the game moves and sizes the window itself.
// Leaving fullscreen gives the window back its place and size.
#pragma once

#include <SDL.h>

namespace platform::fullscreen {

// The command line's choice, over the settings'.
void start_as(bool on);

// The window opened: fullscreen is wanted as the command line says, else
// as `settings_say` (made at the next presentation).
void opened(bool settings_say);

// The window closed: everything about it forgotten (not the command
// line's choice).
void closed();

// F11, Alt+Enter: the other state wanted. Returns what is wanted now.
bool toggle();

// Makes the state wanted, where it is not made yet. True when the window
// changed.
bool apply(SDL_Window* window);

// Fullscreen as last made.
bool on();

// Whether the player (or the command line) wants it: what the next apply()
// makes.
bool wanted();

// Where the window's frame begins: its inside less the window manager's
// border and title bar. A window opened or moved to (x, y) has its frame
// there, so this is the place to keep (the inside would creep down and
// right by the title bar at every start).
void frame_position(SDL_Window* window, int* x, int* y);

// The window's size and place (its frame's, as frame_position) out of
// fullscreen: as it is, or as it was before it covered the screen.
void windowed_place(SDL_Window* window, int* w, int* h, int* x, int* y);

}  // namespace platform::fullscreen
