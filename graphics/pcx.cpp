// SPDX-License-Identifier: MIT
// PCX pictures (8 bits per pixel, one plane, run-length packed) and the
// display palette.
#include "graphics/pcx.h"

#include <cstring>
#include <string>

#include "base/data_file.h"
#include "graphics/pages.h"
#include "platform/platform.h"

namespace skylance {

pcx_header pcx_head;
std::uint8_t palette[768];

namespace {

constexpr long kHeaderBytes = 128;
constexpr long kPaletteBytes = 768;

// Checks that the file can hold a palette, then reads its last 768 bytes
// into the palette, shifted from 8-bit to the display's 6-bit colour, and
// sets it. A file of 768 bytes or more has its palette and a whole header;
// the two may overlap, and the pixel data may be cut short: what is missing
// there reads as colour 255.
void load_palette(data_file& file) {
  const long bytes = file.length();
  if (bytes < kPaletteBytes) {
    file.fail("file holds " + std::to_string(bytes) +
              " bytes, shorter than the 128-byte header and the 768-byte palette");
  }
  file.seek(bytes - kPaletteBytes);
  file.read_exactly(palette, sizeof palette);
  for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(c >> 2);
  set_palette(palette);
}

// The pixel data, read in blocks. Past the end of the file every byte reads
// as 255 (a run of 63 pixels of colour 255).
struct pixel_reader {
  data_file& file;
  std::uint8_t block[4096];
  std::size_t at = 0;
  std::size_t held = 0;
  bool ended = false;

  int next() {
    if (at == held) {
      if (ended) return 255;
      held = file.read(block, sizeof block);
      at = 0;
      if (held == 0) {
        ended = true;
        return 255;
      }
    }
    return block[at++];
  }
};

}  // namespace

void set_palette(const std::uint8_t* data) { platform::set_palette(data); }

void pallete(const char* name) {
  data_file file(name);
  load_palette(file);
}

void read_pcx(const char* name, std::int16_t num) {
  data_file file(name);
  load_palette(file);

  std::uint8_t raw[kHeaderBytes];
  file.seek(0);
  file.read_exactly(raw, sizeof raw);
  std::memcpy(&pcx_head, raw, sizeof raw);
  pcx_head.x2 = le16(raw + 8);
  pcx_head.y2 = le16(raw + 10);
  // The picture is taken to start at column 0, row 0; only its last column
  // and row bound the decoding, and neither may pass the page. A last row
  // below 0 decodes no row at all; with a last column below 0 every literal
  // or run ends its row.
  const int last_x = pcx_head.x2 < kLastColumn ? pcx_head.x2 : kLastColumn;
  const int last_y = pcx_head.y2 < kLastRow ? pcx_head.y2 : kLastRow;
  std::uint8_t* const v = page[num];
  int x = 0;
  int y = 0;
  // The header was the last thing read, so the file stands at byte 128.
  auto put = [&](int colour) {
    // A run is not stopped at the end of a row: it goes on at the following
    // bytes of the page. What would land beyond the page has no place.
    const int at = y * kRowBytes + x;
    if (at < kPageBytes) v[at] = static_cast<std::uint8_t>(colour);
    ++x;
  };
  pixel_reader in{file, {}};
  while (y <= last_y) {
    const int b = in.next();
    if ((b & 0xC0) == 0xC0) {
      const int d = in.next();
      for (int n = b & 0x3F; n > 0; --n) put(d);
    } else {
      put(b);
    }
    if (x > last_x) {
      x = 0;
      ++y;
    }
  }
}

}  // namespace skylance
