#include "graphics/strips.h"

#include <cstdlib>
#include <cstring>

#include "assets/sprite_files.h"
#include "base/int16.h"
#include "base/program_end.h"
#include "graphics/sprites.h"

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

void rotate_image() {
  std::int16_t k = 2;
  for (int i = 0; i < kStripCount; ++i) {
    const int n = kFirstStrip + i;
    const std::int16_t sx = head[n].sx;
    const std::int16_t sy = head[n].sy;
    copy_image(pattern[n], k, 0, static_cast<std::int16_t>(sx - 1), static_cast<std::int16_t>(sy - 1),
               temp[i], 0, 0);
    copy_image(pattern[n], 0, 0, static_cast<std::int16_t>(k - 1), static_cast<std::int16_t>(sy - 1), temp[i],
               static_cast<std::int16_t>(sx - k), 0);
    std::memcpy(pattern[n], temp[i], static_cast<std::size_t>(sx * sy));
    k = static_cast<std::int16_t>(k * 2);
  }
}

}  // namespace skylance
