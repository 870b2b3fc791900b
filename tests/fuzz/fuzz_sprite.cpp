// SPDX-License-Identifier: MIT
// Fuzzes a sprite file and its unpacking. The first input byte chooses the
// sprite number (so strips and ordinary sprites are both reached, and a few
// values pass a nominal size that does not fit); the rest is the file.
#include <cstdint>
#include <cstdlib>

#include "assets/sprite_files.h"
#include "base/program_end.h"
#include "fuzz_input.h"

using namespace skylance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto num = static_cast<std::int16_t>(data[0] % 40);
  auto nominal = sprite_catalogue[num].size;
  if (data[0] >= 240) nominal = static_cast<std::int16_t>(nominal + (data[0] - 248));
  const char* path = fuzz::write_input(data + 1, size - 1);
  try {
    set_pattern(num, path, nominal);
    // Accepted: the header must be the catalogue's, and the whole buffer of
    // P pixels must be there (ASan sees a short one).
    const std::int32_t p = std::int32_t{head[num].sx} * head[num].sy;
    if (p != sprite_catalogue[num].pixels || pattern[num] == nullptr) std::abort();
    if (num >= 23 && num <= 25 && head[num].sx != 320) std::abort();
    volatile std::uint8_t sum = 0;
    for (std::int32_t i = 0; i < p; ++i) sum = static_cast<std::uint8_t>(sum + pattern[num][i]);
  } catch (const ProgramEnd& e) {
    if (e.status != 1 || pattern[num] != nullptr) std::abort();
  }
  release_patterns();
  return 0;
}
