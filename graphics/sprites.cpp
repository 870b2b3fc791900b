#include "graphics/sprites.h"

#include <cstring>

#include "assets/sprite_files.h"
#include "graphics/pages.h"

namespace skylance {

void put_sprite(std::int16_t num, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                const std::uint8_t* sor, std::int16_t a, std::int16_t b, std::uint8_t* tar) {
  const int width = h - x + 1;
  const int rows = t - y + 1;
  const int sprite_width = head[num].sx;
  const std::uint8_t* src = sor + y * sprite_width + x;
  std::uint8_t* dst = tar + b * 320 + a;
  for (int r = 0; r < rows; ++r) {
    for (int k = 0; k < width; ++k) {
      const std::uint8_t p = src[k];
      if (p != 0) dst[k] = p;
    }
    src += sprite_width;
    dst += 320;
  }
}

void apply_sprite(NODE* objp) {
  const std::int16_t c = objp->c;
  const int sx = head[c].sx;
  const int sy = head[c].sy;
  int left_cut = 0;
  int top_cut = 0;
  int last_column = sx - 1;
  int last_row = sy - 1;
  if (objp->x < 0) {
    left_cut = -objp->x;
    objp->x = 0;
  }
  if (objp->y < 0) {
    top_cut = -objp->y;
    objp->y = 0;
  }
  if (objp->x + last_column > 319) last_column = 319 - objp->x;
  if (objp->y + last_row > 199) last_row = 199 - objp->y;
  if (sx > left_cut && last_column > 0 && sy > top_cut && last_row > 0) {
    put_sprite(c, static_cast<std::int16_t>(left_cut), static_cast<std::int16_t>(top_cut),
               static_cast<std::int16_t>(last_column), static_cast<std::int16_t>(last_row), pattern[c], objp->x,
               objp->y, page[1]);
  }
}

void copy_image(const std::uint8_t* sor, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                std::uint8_t* tar, std::int16_t a, std::int16_t b) {
  const std::size_t width = static_cast<std::size_t>(h - x + 1);
  for (int r = 0; r <= t - y; ++r) {
    std::memcpy(tar + (b + r) * 320 + a, sor + (y + r) * 320 + x, width);
  }
}

}  // namespace skylance
