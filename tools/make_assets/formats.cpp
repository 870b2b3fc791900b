// SPDX-License-Identifier: MIT
// The game's file formats: .spr sprites (plain or run-length packed) and the PCX picture.
#include <cstring>
#include <fstream>
#include <iterator>

#include "art.h"

namespace art {

namespace {

// Converts images to and from the bytes of the sprite and PCX files, a writer and a reader for
// each. sprite_file runs the pixels through pack_pixels, keeps whichever form is smaller and
// records the choice in byte 23, which read_sprite_file uses to pick its decoding. pcx_file and
// read_pcx_file agree in the same way on runs that stay inside a row and on a palette in the last
// 768 bytes. The readers check sizes and lengths as they go and throw art_error on malformed data
// instead of returning part of a picture.
void put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The cast to 16 signed bits makes FF FF come back as -1, so the readers' tests for sizes of zero
// or less also catch fields of 0x8000 and up. The caller must have checked that at + 1 lies inside
// the data.
int get16(const std::vector<std::uint8_t>& in, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8)));
}

// Gives 0 both on an opaque pixel and at the end of the data.
std::size_t zero_run(const std::vector<std::uint8_t>& px, std::size_t at) {
  std::size_t n = 0;
  while (at + n < px.size() && px[at + n] == 0) ++n;
  return n;
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw art_error(path + ": cannot be opened");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tokens: n (1..255) = n transparent pixels; 0, m, then m literal pixels.
// A literal carries a gap of transparent pixels only when that is cheaper than
// closing it: one or two zeros inside it cost one or two bytes, while ending it
// costs a run byte plus the two header bytes of the next literal.
std::vector<std::uint8_t> pack_pixels(const std::vector<std::uint8_t>& px) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  // Each pass moves i forward: a literal starts on an opaque pixel, so its length is at least 1.
  // The pixels 5 0 0 7 become 0 4 5 0 0 7, while 5 0 0 0 7 becomes 0 1 5 3 0 1 7.
  while (i < px.size()) {
    std::size_t z = zero_run(px, i);
    if (z > 0) {
      while (z > 0) {
        // A run length must fit one byte and must not be 0, which would announce a literal. 300
        // transparent pixels give 255 and 45.
        std::size_t n = z > 255 ? 255 : z;
        out.push_back(static_cast<std::uint8_t>(n));
        z -= n;
        i += n;
      }
      continue;
    }
    std::size_t start = i;
    std::size_t end = i;  // one past the last pixel of the literal
    while (end < px.size() && end - start < 255) {
      if (px[end] != 0) {
        ++end;
        continue;
      }
      std::size_t gap = zero_run(px, end);
      // A gap that reaches the end of the picture is left to a run token, as no further literal
      // header follows it: 5 0 0 packs to 0 1 5 2. The last test keeps the length within its byte:
      // 254 pixels and a gap of 2 would make 256.
      if (gap >= 3 || end + gap >= px.size() || end + gap - start > 255) break;
      end += gap;
    }
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(end - start));
    out.insert(out.end(), px.begin() + static_cast<std::ptrdiff_t>(start),
               px.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return out;
}

std::vector<std::uint8_t> sprite_file(const std::string& name, const image& im, bool* packed) {
  std::vector<std::uint8_t> out(23, 0);
  // At most 22 bytes are copied, so byte 22 stays 0 and ends even a cut name.
  std::memcpy(out.data(), name.data(), name.size() < 22 ? name.size() : 22);
  std::vector<std::uint8_t> stream = pack_pixels(im.px);
  // On a tie the plain form wins. A packed stream is thus shorter than the pixel count, which fits
  // the reader's limit on the bytes it looks at.
  bool use_packed = stream.size() < im.px.size();
  out.push_back(use_packed ? 1 : 0);
  // With the flag, these four fields bring the header to 32 bytes: 23 + 1 + 4 * 2.
  put16(out, 0);
  put16(out, 0);
  put16(out, im.w);
  put16(out, im.h);
  const auto& data = use_packed ? stream : im.px;
  out.insert(out.end(), data.begin(), data.end());
  if (packed) *packed = use_packed;
  return out;
}

std::vector<std::uint8_t> pcx_file(const image& im, const palette& pal) {
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 3.0 and later, 256-colour palette at the end
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  auto set16 = [&](std::size_t at, int v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  // The corners are inclusive, so a width of 320 is stored as 319. The left and top fields at 4
  // and 6 stay 0.
  set16(8, im.w - 1);
  set16(10, im.h - 1);
  set16(12, 320);  // resolution as a 320 x 200 screen
  set16(14, 200);
  out[65] = 1;  // planes
  set16(66, im.w);
  set16(68, 1);  // colour palette
  set16(70, im.w);
  set16(72, im.h);
  for (int y = 0; y < im.h; ++y) {
    int x = 0;
    while (x < im.w) {
      std::uint8_t c = get(im, x, y);
      // The count has six bits, hence the limit of 63, and it restarts with each row because the
      // reader refuses a run that crosses one.
      int n = 1;
      while (x + n < im.w && n < 63 && get(im, x + n, y) == c) ++n;
      // A byte with both top bits set reads as a count, so even a single pixel of such a colour
      // needs a run: C5 is written as C1 C5, a lone 05 as itself.
      if (n > 1 || c >= 0xC0) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | n));
        out.push_back(c);
      } else {
        out.push_back(c);
      }
      x += n;
    }
  }
  out.push_back(0x0C);
  for (const auto& rgb : pal.rgb) out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

sprite_read read_sprite_file(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  if (bytes.size() < 32) throw art_error(name + ": shorter than its 32-byte header");
  sprite_read s;
  s.code = static_cast<std::int8_t>(bytes[23]);
  s.w = get16(bytes, 28);
  s.h = get16(bytes, 30);
  // Both sides are at most 32767 here, so the product cannot overflow a 32-bit int before it is
  // compared.
  if (s.w <= 0 || s.h <= 0 || s.w * s.h > 32767) throw art_error(name + ": impossible size in its header");
  std::size_t p = static_cast<std::size_t>(s.w * s.h);
  s.im = make_image(s.w, s.h);
  std::size_t avail = bytes.size() - 32 < p ? bytes.size() - 32 : p;  // the game reads at most P bytes
  const std::uint8_t* in = bytes.data() + 32;
  // Only code 1 means packed; every other value is read as plain pixels.
  if (s.code != 1) {
    if (avail < p) throw art_error(name + ": pixel data is short");
    std::memcpy(s.im.px.data(), in, p);
    return s;
  }
  std::size_t i = 0, k = 0;
  while (k < p) {
    if (i >= avail) throw art_error(name + ": packed stream ends before the last pixel");
    std::uint8_t b = in[i++];
    if (b != 0) {
      if (k + b > p) throw art_error(name + ": a transparent run passes the last pixel");
      // Nothing is written for a run, so the picture must start out filled with 0.
      k += b;
      continue;
    }
    if (i >= avail) throw art_error(name + ": packed stream ends inside a literal");
    std::size_t m = in[i++];
    // Both ends are checked before the copy. A length of 0 passes and just uses up its two bytes,
    // so the loop still ends.
    if (i + m > avail || k + m > p) throw art_error(name + ": a literal passes the end");
    std::memcpy(s.im.px.data() + k, in + i, m);
    i += m;
    k += m;
  }
  return s;
}

image read_pcx_file(const std::vector<std::uint8_t>& bytes, const std::string& name, palette* pal) {
  // Header, marker byte and palette are the least a file can have; this also keeps pal_at - 1 at
  // or behind the header.
  if (bytes.size() < 128 + 769) throw art_error(name + ": too short for a PCX picture with palette");
  if (bytes[0] != 10 || bytes[2] != 1 || bytes[3] != 8 || bytes[65] != 1)
    throw art_error(name + ": not an 8-bit, one-plane, run-length PCX picture");
  int w = get16(bytes, 8) - get16(bytes, 4) + 1;
  int h = get16(bytes, 10) - get16(bytes, 6) + 1;
  int line = get16(bytes, 66);
  if (w <= 0 || h <= 0 || line < w) throw art_error(name + ": impossible picture size");
  std::size_t pal_at = bytes.size() - 768;
  if (bytes[pal_at - 1] != 0x0C) throw art_error(name + ": no palette marker before the last 768 bytes");
  image im = make_image(w, h);
  std::size_t i = 128;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < line) {
      if (i >= pal_at - 1) throw art_error(name + ": pixel data ends early");
      std::uint8_t b = bytes[i++];
      int n = 1;
      if ((b & 0xC0) == 0xC0) {
        n = b & 0x3F;
        // If the count was the last byte before the marker, this takes the marker itself as the
        // colour. That is still inside the data, and i then stands past the marker, so a later
        // check throws.
        b = bytes[i++];
      }
      if (x + n > line) throw art_error(name + ": a run crosses the end of a row");
      for (int k = 0; k < n; ++k) put(im, x + k, y, b);
      x += n;
    }
  }
  if (i != pal_at - 1) throw art_error(name + ": bytes left between the pixels and the palette");
  if (pal)
    for (std::size_t c = 0; c < 256; ++c)
      for (std::size_t k = 0; k < 3; ++k) pal->rgb[c][k] = bytes[pal_at + c * 3 + k];
  return im;
}

}  // namespace art
