// SPDX-License-Identifier: MIT
// The window's own marks over the picture: "paused" over the dimmed picture
// of a held game (hold.h), the speaker's loudness for a moment after the
// volume keys, and the controls page (F1) over the dimmed picture. White
// letters of 5 x 9 cells on a black box, each cell as many window pixels as
// the picture has per frame row.
//
// They are written in the font of the window's marks (mark_font.h), not
// the game's: drawn at the window's own pixels, never into the frame, so
// frames and their hashes stay the game's alone.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/common/key_bindings.h"
#include "platform/common/letterbox.h"
#include "platform/common/mark_font.h"

namespace platform {

// The marks' rectangles filled by the renderer `r` (black or white).
mark_font::fill_fn renderer_fill(SDL_Renderer* r);

// Draws the mark into the picture lying at `shown`: "paused", and how to
// go on where P or Pause held the game (`by_key`).
void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown, bool by_key);

// Draws "volume N" (N: 0 to 100) near the top of the picture.
void draw_volume_mark(SDL_Renderer* r, const letterbox::Rect& shown, int volume);

// Draws the controls page (../common/controls_page.h), the game's keys as
// the player bound them, in one box centred on the picture and within it.
void draw_controls(SDL_Renderer* r, const letterbox::Rect& shown, const bindings::Bound& bound);

}  // namespace platform
