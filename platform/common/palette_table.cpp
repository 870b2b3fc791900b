// SPDX-License-Identifier: MIT
#include "platform/common/palette_table.h"

namespace platform::palette {

// Widens each 6-bit triple to 8-bit components and packs them under a full alpha byte: (63, 0, 32)
// becomes 0xFFFF0082.
void build_colour_table(const std::uint8_t rgb[768], std::uint32_t out[256]) {
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t r = expand_6bit(rgb[3 * i]);
    const std::uint32_t g = expand_6bit(rgb[3 * i + 1]);
    const std::uint32_t b = expand_6bit(rgb[3 * i + 2]);
    out[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

}  // namespace platform::palette
