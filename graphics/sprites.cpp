// SPDX-License-Identifier: MIT
#include "graphics/sprites.h"

#include <algorithm>
#include <cstring>

#include "assets/sprite_files.h"
#include "graphics/pages.h"

namespace skylance {

namespace {

// Sixteen pixels of a row at once, without a branch: where the sprite's
// pixel is 0 the page keeps its own. The block is copied in and out whole,
// so the compiler takes it as one vector.
void blend_16(const std::uint8_t* src, std::uint8_t* dst) {
  std::uint8_t s[16];
  std::uint8_t d[16];
  std::memcpy(s, src, sizeof s);
  std::memcpy(d, dst, sizeof d);
  for (int j = 0; j < 16; ++j) d[j] = s[j] != 0 ? s[j] : d[j];
  std::memcpy(dst, d, sizeof d);
}

// The same for eight pixels in one 64-bit word: the top bit of each byte
// of `lit` is set exactly where the sprite's byte is not 0, and spreading
// it over its byte gives the mask of the pixels to draw.
void blend_8(const std::uint8_t* src, std::uint8_t* dst) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t top = 0x8080808080808080ull;
  std::uint64_t s;
  std::uint64_t d;
  std::memcpy(&s, src, sizeof s);
  std::memcpy(&d, dst, sizeof d);
  const std::uint64_t lit = (((s & low7) + low7) | s) & top;
  const std::uint64_t mask = (lit >> 7) * 0xFF;
  d = (s & mask) | (d & ~mask);
  std::memcpy(dst, &d, sizeof d);
}

}  // namespace

void put_sprite(std::int16_t num, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                const std::uint8_t* sor, std::int16_t a, std::int16_t b, std::uint8_t* tar) {
  // The game's own draws always lie on the page. A sprite file may still
  // give a heads-up sprite a shape that reaches past it (a column of 448
  // pixels drawn at row 10): the pixels that would fall off the page are
  // dropped, as they are for text.
  int first_column = x;
  int first_row = y;
  int column = a;
  int row = b;
  if (column < 0) {
    first_column -= column;
    column = 0;
  }
  if (row < 0) {
    first_row -= row;
    row = 0;
  }
  const int width = std::min(h - first_column + 1, platform::kScreenWidth - column);
  const int rows = std::min(t - first_row + 1, platform::kScreenHeight - row);
  if (width <= 0 || rows <= 0) return;

  const int sprite_width = head[num].sx;
  const std::uint8_t* src = sor + first_row * sprite_width + first_column;
  std::uint8_t* dst = tar + row * kRowBytes + column;
  for (int r = 0; r < rows; ++r) {
    int k = 0;
    for (; k + 16 <= width; k += 16) blend_16(src + k, dst + k);
    if (k + 8 <= width) {
      blend_8(src + k, dst + k);
      k += 8;
    }
    for (; k < width; ++k) {
      const std::uint8_t p = src[k];
      if (p != 0) dst[k] = p;
    }
    src += sprite_width;
    dst += kRowBytes;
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
  if (objp->x + last_column > kLastColumn) last_column = kLastColumn - objp->x;
  if (objp->y + last_row > kLastRow) last_row = kLastRow - objp->y;
  if (sx > left_cut && last_column > 0 && sy > top_cut && last_row > 0) {
    put_sprite(c, static_cast<std::int16_t>(left_cut), static_cast<std::int16_t>(top_cut),
               static_cast<std::int16_t>(last_column), static_cast<std::int16_t>(last_row), pattern[c],
               objp->x, objp->y, page[1]);
  }
}

void copy_image(const std::uint8_t* sor, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                std::uint8_t* tar, std::int16_t a, std::int16_t b) {
  const std::size_t width = static_cast<std::size_t>(h - x + 1);
  for (int r = 0; r <= t - y; ++r) {
    std::memcpy(tar + (b + r) * kRowBytes + a, sor + (y + r) * kRowBytes + x, width);
  }
}

}  // namespace skylance
