// The little font of the window's own marks (the "paused" mark, the score
// line): letters of 5 x 9 cells, a cell as many window pixels as the
// picture has per frame row (rounded), white on a black box.
//
// It is the window's font, not the game's: the game's comes from its data
// files and draws into the 320x200 frame through the game. The marks are
// drawn at the window's own pixels over the picture, never into the frame,
// so frames and their hashes stay the game's alone.
//
// It holds the digits, the capitals the marks use (A B C E L N O P R S T W
// Y) and the small letters of "paused"; any other character is a blank.
#pragma once

#include <SDL.h>

#include <string_view>

#include "platform/common/letterbox.h"

namespace platform::mark_font {

inline constexpr int kRows = 9;     // cells of a letter, top to bottom
inline constexpr int kAdvance = 6;  // cells from one letter to the next

// Window pixels per cell for a picture lying at `shown`.
int cell_for(const letterbox::Rect& shown);

// The width in window pixels of `text` (without its box).
int width_of(std::string_view text, int cell);

// Draws `text` on its black box with its top-left letter cell at (x, y).
void draw(SDL_Renderer* r, std::string_view text, int x, int y, int cell);

// Draws `text` centred on frame column `frame_centre` (0 to 319) of the
// picture at `shown`, its top at frame row `frame_row` (0 to 199).
void draw_centred(SDL_Renderer* r, const letterbox::Rect& shown, std::string_view text, int frame_row,
                  int frame_centre = 160);

}  // namespace platform::mark_font
