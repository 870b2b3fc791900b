// The "paused" mark over the dimmed picture of a held game (hold.h): the
// word in white, lower-case letters of 5 x 9 cells on a black box, centred,
// each cell as many window pixels as the picture has per frame row.
//
// It has a bitmap font of its own, six letters, and not the game's: the
// game's font comes from its data files, holds capitals, digits and a few
// signs only, and draws into the 320x200 frame through the game. The mark
// is the window's, not the game's: drawn at the window's own pixels while
// the game is stopped, never into the frame, so frames and their hashes
// stay the game's alone.
#pragma once

#include <SDL.h>

#include "platform/common/letterbox.h"

namespace platform {

// Draws the mark into the picture lying at `shown`.
void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown);

}  // namespace platform
