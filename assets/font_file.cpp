// SPDX-License-Identifier: MIT
// Loading the font file into the font table.
#include "assets/font_file.h"

#include <cstring>
#include <string>

#include "base/data_file.h"

namespace skylance {

// Holds the glyph rows and replaces them only after a full read, so a short file leaves EF as it
// was.
std::uint8_t EF[kGlyphCount][kGlyphRows];
static_assert(sizeof EF == kFontBytes);

void reset_font_table() { std::memset(EF, 0, sizeof EF); }

void read_font(const char* name) {
  data_file file(name);
  std::uint8_t raw[kFontBytes];
  const std::size_t got = file.read(raw, sizeof raw);
  // Only a short file is refused; bytes past the 352nd are ignored.
  if (got < kFontBytes) {
    file.fail("file holds " + std::to_string(got) + " bytes, a font needs 352 (44 glyphs of 8 bytes)");
  }
  std::memcpy(EF, raw, sizeof raw);
}

}  // namespace skylance
