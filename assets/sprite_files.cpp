// SPDX-License-Identifier: MIT
// Loading the sprite files into the sprite tables.
#include "assets/sprite_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "assets/font_file.h"
#include "base/data_file.h"
#include "base/program_end.h"

namespace skylance {

sprite head[kSpriteSlots];
std::uint8_t* pattern[kSpriteSlots];

namespace {

constexpr std::int32_t kHeaderBytes = 32;
constexpr std::int32_t kMostPixels = 32767;  // P is a signed 16-bit count

std::string size_text(const sprite& h) { return std::to_string(h.sx) + " x " + std::to_string(h.sy); }

// A pixel buffer of malloc's, released unless it is handed to the tables.
struct pixel_buffer {
  explicit pixel_buffer(std::int32_t n)
      : bytes(static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n)))) {
    if (bytes == nullptr) out_of_memory();
  }
  ~pixel_buffer() { std::free(bytes); }
  pixel_buffer(const pixel_buffer&) = delete;
  pixel_buffer& operator=(const pixel_buffer&) = delete;
  std::uint8_t* release() { return std::exchange(bytes, nullptr); }
  std::uint8_t* bytes;
};

sprite read_header(data_file& file) {
  std::uint8_t raw[kHeaderBytes];
  const std::size_t got = file.read(raw, sizeof raw);
  if (got < sizeof raw) {
    file.fail("file holds " + std::to_string(got) + " bytes, shorter than the 32-byte sprite header");
  }
  sprite h{};
  std::memcpy(h.name, raw, sizeof h.name);
  h.code = static_cast<std::int8_t>(raw[23]);
  h.mx = le16(raw + 24);
  h.my = le16(raw + 26);
  h.sx = le16(raw + 28);
  h.sy = le16(raw + 30);
  return h;
}

// The sizes a sprite may have: both at least 1, at most 32767 pixels, the
// catalogue's pixel count, and the strips 320 wide.
void check_size(const data_file& file, std::int16_t num, const sprite& h) {
  if (h.sx < 1 || h.sy < 1) {
    file.fail("header says " + size_text(h) + " pixels, width and height must be at least 1");
  }
  const std::int32_t p = std::int32_t{h.sx} * h.sy;
  if (p > kMostPixels) {
    file.fail("header says " + size_text(h) + " pixels, more than the 32767 a sprite can hold");
  }
  if (num < kSpriteCount && p != sprite_catalogue[num].pixels) {
    file.fail("header says " + size_text(h) + " = " + std::to_string(p) + " pixels, sprite " +
              std::to_string(num) + " must have " + std::to_string(sprite_catalogue[num].pixels));
  }
  if (is_strip(num) && h.sx != kStripWidth) {
    file.fail("header says " + size_text(h) + " pixels, a background strip must be 320 wide");
  }
}

// Unpacks the n bytes of packed stream at the start of pixels, in place.
void unpack_in_place(const data_file& file, std::int16_t size, const sprite& h, pixel_buffer& pixels,
                     std::int32_t n) {
  const std::int32_t p = std::int32_t{h.sx} * h.sy;
  const std::int32_t unpacked = size - (p / 8 + kHeaderBytes);
  if (unpacked != p) {
    file.fail("packed sprite of " + size_text(h) + " pixels does not fit its nominal size of " +
              std::to_string(size) + " bytes");
  }
  pixel_buffer scratch(unpacked);
  const unpack_result r = unpack_pixels(pixels.bytes, n, scratch.bytes, p);
  if (r.passes_end) {
    file.fail("packed pixel data passes pixel " + std::to_string(p) + " (token at byte " +
              std::to_string(r.bytes) + ")");
  }
  if (r.pixels < p) {
    file.fail("packed pixel data ends after " + std::to_string(n) + " bytes with " +
              std::to_string(r.pixels) + " of " + std::to_string(p) + " pixels");
  }
  std::memcpy(pixels.bytes, scratch.bytes, static_cast<std::size_t>(unpacked));
}

}  // namespace

unpack_result unpack_pixels(const std::uint8_t* in, std::int32_t n, std::uint8_t* out, std::int32_t p) {
  std::int32_t i = 0;
  std::int32_t k = 0;
  // Tokens are taken only while pixels are missing: whatever follows the
  // token that completes the picture is never looked at.
  while (k < p) {
    if (i >= n) return {k, i, false};
    const std::int32_t b = in[i];
    if (b != 0) {
      // A run of b clear pixels; it may go on across the end of a row.
      if (b > p - k) return {k, i, true};
      std::memset(out + k, 0, static_cast<std::size_t>(b));
      k += b;
      i += 1;
    } else {
      // 0, m, then m pixel bytes as they are.
      if (n - i < 2) return {k, n, false};
      const std::int32_t m = in[i + 1];
      if (m > p - k) return {k, i, true};
      if (m > n - (i + 2)) return {k, n, false};
      std::memcpy(out + k, in + i + 2, static_cast<std::size_t>(m));
      k += m;
      i += 2 + m;
    }
  }
  return {k, i, false};
}

void set_pattern(std::int16_t num, const char* name, std::int16_t size) {
  if (num < 0 || num >= kSpriteSlots) bad_data_file(name, "there is no sprite number " + std::to_string(num));
  data_file file(name);
  const sprite h = read_header(file);
  check_size(file, num, h);

  // The pixel data, packed or not, in one read straight into its buffer.
  const std::int32_t p = std::int32_t{h.sx} * h.sy;
  pixel_buffer pixels(p);
  const auto n = static_cast<std::int32_t>(file.read(pixels.bytes, static_cast<std::size_t>(p)));
  if (h.code == 1) {
    unpack_in_place(file, size, h, pixels, n);
  } else if (n < p) {
    file.fail("header says " + size_text(h) + " pixels, file holds " + std::to_string(n) +
              " bytes of pixel data");
  }

  std::free(pattern[num]);
  head[num] = h;
  pattern[num] = pixels.release();
}

void make_pattern() {
  for (std::int16_t num = 0; num < kSpriteCount; ++num) {
    set_pattern(num, sprite_catalogue[num].file, sprite_catalogue[num].size);
  }
  read_font(kFontFile);
}

void release_patterns() {
  for (std::uint8_t*& p : pattern) {
    std::free(p);
    p = nullptr;
  }
  std::memset(head, 0, sizeof head);
}

}  // namespace skylance
