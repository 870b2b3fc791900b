// SPDX-License-Identifier: MIT
#include "graphics/strip_buffers.h"

#include <cstdlib>

#include "assets/sprite_files.h"
#include "base/int16.h"
#include "base/program_end.h"

namespace skylance {

std::uint8_t* temp[kStripCount];

void make_strip_buffers() {
  for (int i = 0; i < kStripCount; ++i) {
    // The size is formed in 16-bit signed arithmetic, as the strips' headers
    // are; the loader has made sure that it is positive.
    const std::int16_t size = i16(head[kFirstStrip + i].sx * head[kFirstStrip + i].sy);
    temp[i] = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (temp[i] == nullptr) out_of_memory();
  }
}

void release_strip_buffers() {
  for (std::uint8_t*& t : temp) {
    std::free(t);
    t = nullptr;
  }
}

}  // namespace skylance
