// The window's settings kept for the next run (settings_file.h): its size
// and place out of fullscreen, and fullscreen as the player last chose it.
// Written when the window closes, and when a switch the player asked for
// has been made.
#pragma once

#include <SDL.h>

namespace platform::window_settings {

// The player switched fullscreen (F11, Alt+Enter): the choice lasts.
void fullscreen_chosen(bool on);

// A switch was made: the settings written where the window is now as the
// player last chose it (so not for --fullscreen or --window).
void switched(SDL_Window* window);

// The window's size and place into the settings (where there is a window),
// then the settings written where they changed.
void save(SDL_Window* window);

}  // namespace platform::window_settings
