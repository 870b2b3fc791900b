// SPDX-License-Identifier: MIT
// Sprite files (.spr) and the sprite tables.
#pragma once

#include <cstdint>

#include "assets/sprite_catalogue.h"

namespace skylance {

#pragma pack(push, 1)
struct sprite {
  char name[23];
  std::int8_t code;  // 1: packed pixel data
  std::int16_t mx, my;
  std::int16_t sx, sy;  // width and height
};
#pragma pack(pop)
static_assert(sizeof(sprite) == 32);

extern sprite head[kSpriteSlots];
extern std::uint8_t* pattern[kSpriteSlots];

// Loads one sprite file into slot num; size is the sprite's nominal size,
// 32 + P + P/8 bytes for P pixels.
void set_pattern(std::int16_t num, const char* name, std::int16_t size);

// Loads the 40 sprites and the font, once per run.
void make_pattern();

// Releases every sprite buffer and clears the tables (at the end of the run).
void release_patterns();

// What unpacking a run-length packed pixel stream came to.
struct unpack_result {
  std::int32_t pixels;  // pixels produced
  std::int32_t bytes;   // bytes of the stream taken
  bool passes_end;      // stopped before a token that would pass the last pixel
};

// Unpacks the packed stream in (n bytes may be read) into out, which holds p
// pixels. Stops after the token that completes the p pixels, at the end of
// the n bytes, or before a token that would pass pixel p; nothing is read or
// written outside the two buffers.
unpack_result unpack_pixels(const std::uint8_t* in, std::int32_t n, std::uint8_t* out, std::int32_t p);

}  // namespace skylance
