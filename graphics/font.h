// SPDX-License-Identifier: MIT
// Text in the 8 by 8 bitmap font.
#pragma once

#include <cstdint>

#include "graphics/glyphs.h"

namespace skylance {

// The glyphs come from the font table EF (assets/font_file.h).
// Draws s into page[1] in one colour, the first character's cell at x, each
// following one 8 pixels further right; a glyph drawn at (x, y) has its
// top-left pixel at column x - 4.
void eng_put(std::int16_t x, std::int16_t y, const char* s, std::uint8_t color);
void eng_putch(std::int16_t x, std::int16_t y, signed char s, std::uint8_t color);
void eng_font(std::int16_t x, std::int16_t y, const std::uint8_t* fnt, std::uint8_t color);

}  // namespace skylance
