// SPDX-License-Identifier: MIT
// Text in the 8 by 8 bitmap font.
#include "graphics/font.h"

#include <cstring>

#include "graphics/pages.h"

namespace skylance {

void eng_put(std::int16_t x, std::int16_t y, const char* s, std::uint8_t color) {
  // Texts are at most 255 characters; the character counter is 8 bits wide
  // and a longer text stops there instead of starting over.
  const std::size_t length = std::strlen(s);
  for (std::uint8_t i = 0; i < length && i < 255; ++i) {
    eng_putch(x, y, static_cast<signed char>(s[i]), color);
    x = static_cast<std::int16_t>(x + kGlyphWidth);
  }
}

void eng_putch(std::int16_t x, std::int16_t y, signed char s, std::uint8_t color) {
  const int g = glyph_of(s);
  if (g >= 0) eng_font(x, y, EF[g], color);
}

void eng_font(std::int16_t x, std::int16_t y, const std::uint8_t* fnt, std::uint8_t color) {
  std::uint8_t* const v = page[1];
  for (int r = 0; r < kGlyphRows; ++r) {
    for (int k = 0; k < 8; ++k) {
      if ((fnt[r] & (0x80 >> k)) == 0) continue;
      // Placement is linear: a column right of 319 lands at the start of
      // the next row. Pixels that would fall outside the page are dropped.
      const int at = (y + r) * kRowBytes + (x + k) - kGlyphShift;
      if (at >= 0 && at < kPageBytes) v[at] = color;
    }
  }
}

}  // namespace skylance
