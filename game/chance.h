// SPDX-License-Identifier: MIT
// Chance: every decision the game leaves to chance is one draw of random.
#pragma once

#include <cstdint>

namespace skylance {

// A whole number from 0 to num - 1.
std::int16_t random(std::int16_t num);

// Seeds the generator from the calendar time, once per run.
void randomize();

// The seed randomize() takes from the clock: the low 16 bits of the
// calendar seconds. A run that names its seed (a replay) takes it up front.
std::uint32_t clock_seed();

// The two halves of a draw: the generator's next 15-bit value, 0 to 32767,
// and what random(num) makes of it, (r * num) / 32768 in 32-bit signed
// arithmetic, truncated.
std::int16_t draw15();
std::int16_t scale_draw(std::int16_t r, std::int16_t num);

}  // namespace skylance
