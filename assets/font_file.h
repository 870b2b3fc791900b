// SPDX-License-Identifier: MIT
// The font file (eng.fnt) and the font table it is read into.
#pragma once

#include <cstddef>
#include <cstdint>

namespace skylance {

constexpr int kGlyphCount = 44;
constexpr int kGlyphRows = 8;                                 // each row a byte, its top bit the left pixel
constexpr std::size_t kFontBytes = kGlyphCount * kGlyphRows;  // 352, the font file

extern std::uint8_t EF[kGlyphCount][kGlyphRows];

// The table zeroed, as at program start.
void reset_font_table();

// Reads the 352 bytes of the font file (44 glyphs of 8 rows) into EF.
void read_font(const char* name);

}  // namespace skylance
