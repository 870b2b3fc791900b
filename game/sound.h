// SPDX-License-Identifier: MIT
// Sound cues.
#pragma once

#include <cstdint>

namespace skylance {

// A tone of a hertz for b milliseconds, blocking; silent but still waiting
// when the sound is off.
void make_sound(std::int16_t a, std::int16_t b);

// A rising run: 5 ms tones from `from` to `to` Hz in steps of `step`, one
// right after the other.
void rising_run(int from, int to, int step);

}  // namespace skylance
