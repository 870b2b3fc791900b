// SPDX-License-Identifier: MIT
#include "graphics/strips.h"

#include <cstring>

#include "assets/sprite_files.h"
#include "graphics/sprites.h"

namespace skylance {

// Rotates each strip through its work buffer in temp, which make_strip_buffers must have
// allocated: the columns from k on go first, the first k behind them, then all of it back over the
// pattern. copy_image steps 320 bytes a row, so the strips must be 320 wide.
void rotate_image() {
  std::int16_t k = 2;
  for (int i = 0; i < kStripCount; ++i) {
    const int n = kFirstStrip + i;
    const std::int16_t sx = head[n].sx;
    const std::int16_t sy = head[n].sy;
    copy_image(pattern[n], k, 0, static_cast<std::int16_t>(sx - 1), static_cast<std::int16_t>(sy - 1),
               temp[i], 0, 0);
    copy_image(pattern[n], 0, 0, static_cast<std::int16_t>(k - 1), static_cast<std::int16_t>(sy - 1), temp[i],
               static_cast<std::int16_t>(sx - k), 0);
    std::memcpy(pattern[n], temp[i], static_cast<std::size_t>(sx * sy));
    k = static_cast<std::int16_t>(k * 2);
  }
}

}  // namespace skylance
