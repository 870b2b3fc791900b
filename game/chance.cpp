// SPDX-License-Identifier: MIT
#include "game/chance.h"

#include "game/hooks.h"
#include "platform/platform.h"

namespace skylance {

namespace {
// A 32-bit linear congruential generator; each draw takes 15 bits of its
// upper half.
std::uint32_t seed_state = 1;
}  // namespace

std::int16_t draw15() {
  seed_state = seed_state * 1103515245u + 12345u;
  return static_cast<std::int16_t>((seed_state >> 16) & 0x7FFF);
}

std::int16_t scale_draw(std::int16_t r, std::int16_t num) {
  return static_cast<std::int16_t>((static_cast<std::int32_t>(r) * static_cast<std::int32_t>(num)) / 32768);
}

std::int16_t random(std::int16_t num) { return scale_draw(draw15(), num); }

// The generator takes the low 16 bits of the clock's seconds.
constexpr std::uint32_t kSeedMask = 0xFFFF;

std::uint32_t clock_seed() { return platform::calendar_seconds() & kSeedMask; }

void randomize() { seed_random(hook::seed(clock_seed())); }

void seed_random(std::uint32_t seed) { seed_state = seed; }

}  // namespace skylance
