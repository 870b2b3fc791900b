// SPDX-License-Identifier: MIT
// The font's glyphs: which character each of the 44 shows, and where a glyph
// lands. The game and the asset maker both draw text through these.
#pragma once

#include "assets/font_file.h"

namespace skylance {

constexpr int kGlyphWidth = 8;  // one character cell
constexpr int kGlyphShift = 4;  // a glyph drawn for the cell at x starts at column x - 4

// The glyph of a character, or -1 for one that has none (space, lower-case
// letters, ',' and every other sign).
constexpr int glyph_of(signed char s) {
  if (s >= 'A' && s <= 'Z') return s - 'A';
  if (s == '.') return 26;
  if (s == '/') return 27;
  if (s >= '0' && s <= '9') return 28 + (s - '0');
  if (s == '=') return 38;
  if (s == '-') return 39;
  return -1;
}

}  // namespace skylance
