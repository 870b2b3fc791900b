// The "paused" mark over the dimmed picture of a held game (hold.h): the
// word in white, lower-case letters of 5 x 9 cells on a black box, centred,
// each cell as many window pixels as the picture has per frame row.
//
// It is written in the font of the window's marks (mark_font.h), not the
// game's: drawn at the window's own pixels while the game is stopped,
// never into the frame, so frames and their hashes stay the game's alone.
#pragma once

#include <SDL.h>

#include "platform/common/letterbox.h"
#include "platform/common/mark_font.h"

namespace platform {

// The marks' rectangles filled by the renderer `r` (black or white).
mark_font::fill_fn renderer_fill(SDL_Renderer* r);

// Draws the mark into the picture lying at `shown`.
void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown);

}  // namespace platform
