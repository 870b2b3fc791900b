// SPDX-License-Identifier: MIT
// The window's settings kept for the next run (settings_file.h): its size
// and place out of fullscreen, and fullscreen as the player last chose it.
// Written when the window closes, and when a switch the player asked for
// has been made.
#pragma once

#include <SDL.h>

namespace platform::window_settings {

// The window opened at the size the command line asked for (--scale): that
// size is not written to the settings (a size the player sized it to is).
void opened_as_asked(int w, int h);

// The player stepped to a size preset (Ctrl+plus, Ctrl+minus): it lasts.
void scale_chosen(int scale);

// The player switched fullscreen (F11, Alt+Enter): the choice lasts.
void fullscreen_chosen(bool on);

// A switch was made: the settings written where the window is now as the
// player last chose it (so not for --fullscreen or --window).
void switched(SDL_Window* window);

// The window's size and place into the settings (where there is a window),
// then the settings written where they changed.
void save(SDL_Window* window);

}  // namespace platform::window_settings
