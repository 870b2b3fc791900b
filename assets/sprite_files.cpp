// Loading the sprite files into the sprite tables.
#include "assets/sprite_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/program_end.h"
#include "graphics/font.h"

namespace skylance {

sprite head[kSpriteSlots];
std::uint8_t* pattern[kSpriteSlots];

namespace {

constexpr std::int32_t kHeaderBytes = 32;
constexpr std::int32_t kMostPixels = 32767;  // P is a signed 16-bit count

std::string open_problem(int err) {
  if (err == ENOENT) return "file is missing";
  return std::string("cannot be read: ") + std::strerror(err);
}

std::int16_t le16(const std::uint8_t* b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

// One sprite as read from its file, before it goes into the tables.
struct loaded_sprite {
  sprite h{};
  std::uint8_t* pixels = nullptr;  // P bytes, malloc'd
  std::string problem;             // empty: the file is good
  bool no_memory = false;
};

std::string size_text(const sprite& h) { return std::to_string(h.sx) + " x " + std::to_string(h.sy); }

void read_sprite(std::FILE* f, std::int16_t num, std::int16_t size, loaded_sprite& out) {
  std::uint8_t raw[kHeaderBytes];
  const std::size_t got = std::fread(raw, 1, sizeof raw, f);
  if (std::ferror(f)) {
    out.problem = open_problem(errno);
    return;
  }
  if (got < sizeof raw) {
    out.problem = "file holds " + std::to_string(got) + " bytes, shorter than the 32-byte sprite header";
    return;
  }
  sprite& h = out.h;
  std::memcpy(h.name, raw, sizeof h.name);
  h.code = static_cast<std::int8_t>(raw[23]);
  h.mx = le16(raw + 24);
  h.my = le16(raw + 26);
  h.sx = le16(raw + 28);
  h.sy = le16(raw + 30);

  if (h.sx < 1 || h.sy < 1) {
    out.problem = "header says " + size_text(h) + " pixels, width and height must be at least 1";
    return;
  }
  const std::int32_t p = std::int32_t{h.sx} * h.sy;
  if (p > kMostPixels) {
    out.problem = "header says " + size_text(h) + " pixels, more than the 32767 a sprite can hold";
    return;
  }
  if (num < kSpriteCount && p != sprite_catalogue[num].pixels) {
    out.problem = "header says " + size_text(h) + " = " + std::to_string(p) + " pixels, sprite " +
                  std::to_string(num) + " must have " + std::to_string(sprite_catalogue[num].pixels);
    return;
  }
  if (is_strip(num) && h.sx != kStripWidth) {
    out.problem = "header says " + size_text(h) + " pixels, a background strip must be 320 wide";
    return;
  }

  // The pixel data, packed or not, in one read straight into its buffer.
  out.pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(p)));
  if (out.pixels == nullptr) {
    out.no_memory = true;
    return;
  }
  const auto n = static_cast<std::int32_t>(std::fread(out.pixels, 1, static_cast<std::size_t>(p), f));
  if (std::ferror(f)) {
    out.problem = open_problem(errno);
    return;
  }

  if (h.code != 1) {
    if (n < p) {
      out.problem =
          "header says " + size_text(h) + " pixels, file holds " + std::to_string(n) + " bytes of pixel data";
    }
    return;
  }

  const std::int32_t unpacked = size - (p / 8 + kHeaderBytes);
  if (unpacked != p) {
    out.problem = "packed sprite of " + size_text(h) + " pixels does not fit its nominal size of " +
                  std::to_string(size) + " bytes";
    return;
  }
  auto* scratch = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(unpacked)));
  if (scratch == nullptr) {
    out.no_memory = true;
    return;
  }
  const unpack_result r = unpack_pixels(out.pixels, n, scratch, p);
  if (r.passes_end) {
    out.problem = "packed pixel data passes pixel " + std::to_string(p) + " (token at byte " +
                  std::to_string(r.bytes) + ")";
  } else if (r.pixels < p) {
    out.problem = "packed pixel data ends after " + std::to_string(n) + " bytes with " +
                  std::to_string(r.pixels) + " of " + std::to_string(p) + " pixels";
  } else {
    std::memcpy(out.pixels, scratch, static_cast<std::size_t>(unpacked));
  }
  std::free(scratch);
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
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) bad_data_file(name, open_problem(errno));
  loaded_sprite s;
  read_sprite(f, num, size, s);
  std::fclose(f);
  if (s.no_memory || !s.problem.empty()) {
    std::free(s.pixels);
    if (s.no_memory) out_of_memory();
    bad_data_file(name, s.problem);
  }
  std::free(pattern[num]);
  head[num] = s.h;
  pattern[num] = s.pixels;
}

void make_pattern() {
  for (std::int16_t num = 0; num < kSpriteCount; ++num) {
    set_pattern(num, sprite_catalogue[num].file, sprite_catalogue[num].size);
  }
  read_font("eng.fnt");
}

void release_patterns() {
  for (std::uint8_t*& p : pattern) {
    std::free(p);
    p = nullptr;
  }
  std::memset(head, 0, sizeof head);
}

}  // namespace skylance
