// SPDX-License-Identifier: MIT
// Fuzzes the font file and text drawing. Input: x and y (16 bits each,
// little-endian), the colour, a length byte n and n characters of text, then
// the font file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/program_end.h"
#include "fuzz_input.h"
#include "graphics/font.h"
#include "graphics/pages.h"

using namespace skylance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const auto x = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const auto y = static_cast<std::int16_t>(data[2] | (data[3] << 8));
  const std::uint8_t colour = data[4];
  const std::size_t n = data[5] < size - 6 ? data[5] : size - 6;
  // Texts may run to a few hundred characters: repeat the given ones.
  std::string text(reinterpret_cast<const char*>(data + 6), n);
  if (n > 0 && (data[5] & 1) != 0) {
    while (text.size() < 300) text += text;
  }
  const char* path = fuzz::write_input(data + 6 + n, size - 6 - n);
  try {
    read_font(path);
  } catch (const ProgramEnd& e) {
    if (e.status != 1) std::abort();
    return 0;
  }
  auto* v = static_cast<std::uint8_t*>(std::malloc(kPageBytes));
  if (v == nullptr) return 0;
  page[1] = v;
  eng_put(x, y, text.c_str(), colour);
  for (int g = 0; g < 44; ++g) eng_font(x, y, EF[g], colour);
  page[1] = nullptr;
  std::free(v);
  return 0;
}
