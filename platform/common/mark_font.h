// SPDX-License-Identifier: MIT
// The little font of the platform's own marks over the picture (the
// "paused" mark, the score line, the volume mark, the controls page), in the window and in the page alike:
// letters of 5 x 9 cells, a cell as many pixels as the picture has per
// frame row (rounded), white on a black box.
//
// It is the platform's font, not the game's: the game's comes from its data
// files and draws into the 320x200 frame through the game. The marks are
// drawn at the window's (or the canvas's) own pixels over the picture,
// never into the frame, so frames and their hashes stay the game's alone.
// Each back end fills the rectangles the way it draws.
//
// It holds the digits, the capitals the marks use (A B C E F L N O P R S T
// W Y), the small letters, and + - = , . : for the volume mark, the hints
// and the controls page; any other character is a blank.
#pragma once

#include <functional>
#include <string_view>

#include "platform/common/letterbox.h"

namespace platform::mark_font {

inline constexpr int kRows = 9;     // cells of a letter, top to bottom
inline constexpr int kAdvance = 6;  // cells from one letter to the next

// Window pixels per cell for a picture lying at `shown`.
int cell_for(const letterbox::Rect& shown);

// The width in window pixels of `text` (without its box).
int width_of(std::string_view text, int cell);

// Fills a rectangle in black (the box) or white (a cell of a letter).
using fill_fn = std::function<void(const letterbox::Rect& r, bool white)>;

// Draws `text` on its black box with its top-left letter cell at (x, y).
void draw(std::string_view text, int x, int y, int cell, const fill_fn& fill);

// Draws `text` over the picture at `shown`, its top at frame row
// `frame_row` (0 to 199), centred on frame column `frame_centre` (0 to
// 319), or, for a negative one, four cells from the picture's left edge.
void draw_placed(const letterbox::Rect& shown, std::string_view text, int frame_row, int frame_centre,
                 const fill_fn& fill);

}  // namespace platform::mark_font
