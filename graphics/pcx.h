// SPDX-License-Identifier: MIT
// PCX pictures (8 bits, one plane, run-length packed) and the palette.
#pragma once

#include <cstdint>

namespace skylance {

#pragma pack(push, 1)
struct pcx_header {
  std::int8_t maker;
  std::int8_t ver;
  std::int8_t code;
  std::int8_t bit;
  std::int16_t x1, y1, x2, y2;
  std::int16_t mx, my;
  std::int8_t palette[48];
  std::int8_t mode;
  std::int8_t plane;
  std::int16_t nubi;
  std::int16_t info;
  std::int16_t hres, vres;
  std::int8_t extra[54];
};
#pragma pack(pop)
static_assert(sizeof(pcx_header) == 128);

extern pcx_header pcx_head;
extern std::uint8_t palette[768];

// Sets the palette from the file and decodes its picture into page[num].
void read_pcx(const char* name, std::int16_t num);

// Writes all 256 entries (6-bit red, green, blue) to the display's palette.
void set_palette(const std::uint8_t* data);

// Sets the palette from the last 768 bytes of the named file.
void pallete(const char* name);

}  // namespace skylance
