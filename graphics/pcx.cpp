// PCX pictures (8 bits per pixel, one plane, run-length packed) and the
// display palette.
#include "graphics/pcx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/program_end.h"
#include "graphics/pages.h"
#include "platform/platform.h"

namespace skylance {

pcx_header pcx_head;
std::uint8_t palette[768];

namespace {

constexpr long kHeaderBytes = 128;
constexpr long kPaletteBytes = 768;

std::string open_problem(int err) {
  if (err == ENOENT) return "file is missing";
  return std::string("cannot be read: ") + std::strerror(err);
}

std::int16_t le16(const std::uint8_t* b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

std::FILE* open_picture(const char* name) {
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) bad_data_file(name, open_problem(errno));
  return f;
}

[[noreturn]] void fail(std::FILE* f, const char* name, const std::string& problem) {
  std::fclose(f);
  bad_data_file(name, problem);
}

// Checks that the file can hold a header and a palette, then reads the last
// 768 bytes into the palette, shifted from 8-bit to the display's 6-bit
// colour, and sets it.
void load_palette(std::FILE* f, const char* name) {
  // A first read tells an unreadable file (a folder, say) from a short one.
  std::uint8_t probe;
  const std::size_t got = std::fread(&probe, 1, 1, f);
  if (std::ferror(f) || std::fseek(f, 0, SEEK_END) != 0) fail(f, name, open_problem(errno));
  const long bytes = got == 0 ? 0 : std::ftell(f);
  if (bytes < 0) fail(f, name, open_problem(errno));
  if (bytes < kHeaderBytes + kPaletteBytes) {
    fail(f, name,
         "file holds " + std::to_string(bytes) +
             " bytes, shorter than the 128-byte header and the 768-byte palette");
  }
  if (std::fseek(f, -kPaletteBytes, SEEK_END) != 0) fail(f, name, open_problem(errno));
  if (std::fread(palette, 1, sizeof palette, f) != sizeof palette) fail(f, name, open_problem(errno));
  for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(c >> 2);
  set_palette(palette);
}

// The pixel data, read in blocks. Past the end of the file every byte reads
// as 255 (a run of 63 pixels of colour 255).
struct pixel_reader {
  std::FILE* f;
  std::uint8_t block[4096];
  std::size_t at = 0;
  std::size_t held = 0;
  bool ended = false;

  int next() {
    if (at == held) {
      if (ended) return 255;
      held = std::fread(block, 1, sizeof block, f);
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
  std::FILE* f = open_picture(name);
  load_palette(f, name);
  std::fclose(f);
}

void read_pcx(const char* name, std::int16_t num) {
  std::FILE* f = open_picture(name);
  load_palette(f, name);

  std::uint8_t raw[kHeaderBytes];
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, f) != sizeof raw) {
    fail(f, name, open_problem(errno));
  }
  std::memcpy(&pcx_head, raw, sizeof raw);
  pcx_head.x2 = le16(raw + 8);
  pcx_head.y2 = le16(raw + 10);
  // The picture starts at column 0, row 0: a last column or row below that
  // leaves it no pixels at all, which no picture of the game can be.
  if (pcx_head.x2 < 0 || pcx_head.y2 < 0) {
    fail(f, name,
         "header says the picture's last column is " + std::to_string(pcx_head.x2) + " and its last row " +
             std::to_string(pcx_head.y2) + ": it has no pixels");
  }

  // The picture is taken to start at column 0, row 0; only its last column
  // and row bound the decoding, and neither may pass the page.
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
  pixel_reader in{f, {}};
  if (last_x >= 0 && last_y >= 0) {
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
  const bool broken = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (broken) bad_data_file(name, open_problem(err));
}

}  // namespace skylance
