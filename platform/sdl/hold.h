// SPDX-License-Identifier: MIT
// The game held while its window is in the background: minimised or out
// of focus (unless the settings say otherwise), or by the Pause key. While
// held, present() does not return: no frame is made or shown, no time
// passes for the pacing (the frame after is shown at once and the rhythm
// starts afresh, so no burst of catch-up frames), the speaker is silent,
// every held key has been released, and the window shows the last picture
// dimmed with a "paused" mark drawn over it (never into the game's frame).
#pragma once

#include <SDL.h>

namespace platform::hold {

// Whether losing the focus or minimising holds the game (default: yes).
void set_on_focus_loss(bool on);

void on_window_event(const SDL_WindowEvent& e);

// The Pause key (or P) went down: holds the game, or lets it go on.
void pause_key();

// F1: the controls page over the dimmed picture, holding the game until a
// key is pressed.
void show_controls();
bool controls_shown();
// A key was pressed on the controls page: it goes (the key goes no further).
void controls_key();

bool held();
// Held by P or Pause, which let it go on again (not the window's focus).
bool held_by_key();

// Blocks while the game is held (called by present()); returns at once
// otherwise, or when the program is asked to end.
void wait_while_held(bool (*quit)());

}  // namespace platform::hold
