// SPDX-License-Identifier: MIT
// Fuzzes a PCX picture with its palette, decoded into a page of exactly
// 64000 bytes.
#include <cstdint>
#include <cstdlib>

#include "base/program_end.h"
#include "fuzz_input.h"
#include "graphics/pages.h"
#include "graphics/pcx.h"

using namespace skylance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = fuzz::write_input(data, size);
  auto* v = static_cast<std::uint8_t*>(std::malloc(kPageBytes));
  if (v == nullptr) return 0;
  page[1] = v;
  try {
    read_pcx(path, 1);
    for (const std::uint8_t c : palette) {
      if (c > 63) std::abort();
    }
    pallete(path);
  } catch (const ProgramEnd& e) {
    if (e.status != 1) std::abort();
  }
  page[1] = nullptr;
  std::free(v);
  return 0;
}
