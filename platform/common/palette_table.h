// SPDX-License-Identifier: MIT
// The VGA palette as colours of the window: 6-bit components (0..63)
// stretched to 8 bits, and the table of 256 ARGB colours used to turn the
// frame's palette indices into pixels.
#pragma once

#include <cstdint>

namespace platform::palette {

// 0 -> 0, 63 -> 255: the top bits repeated below, so that the scale is even.
constexpr std::uint8_t expand_6bit(std::uint8_t v) {
  v &= 63;
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// rgb: 768 bytes (red, green, blue of entry 0, then entry 1, ...), only the
// low 6 bits of each counting. Fills the 256 opaque 0xAARRGGBB colours.
void build_colour_table(const std::uint8_t rgb[768], std::uint32_t out[256]);

}  // namespace platform::palette
