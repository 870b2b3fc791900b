// Sound cues and chance.
#pragma once

#include <cstdint>

namespace skylance {

// A tone of a hertz for b milliseconds, blocking; silent but still waiting
// when the sound is off.
void make_sound(std::int16_t a, std::int16_t b);

// A rising run: 5 ms tones from `from` to `to` Hz in steps of `step`, one
// right after the other.
void rising_run(int from, int to, int step);

// A whole number from 0 to num - 1.
std::int16_t random(std::int16_t num);

// Seeds the generator from the calendar time.
void randomize();

// Seeds the generator with a chosen value now.
void seed_random(std::uint32_t seed);

// From now on randomize() seeds with this value instead of the clock (tools
// and tests that want a repeatable run); unfix_random_seed() undoes it.
void fix_random_seed(std::uint32_t seed);
void unfix_random_seed();

// The generator's next 15-bit value, 0 to 32767.
std::int16_t draw15();

// What random(num) makes of the 15-bit value r: (r * num) / 32768 in 32-bit
// signed arithmetic, truncated.
std::int16_t scale_draw(std::int16_t r, std::int16_t num);

// A watcher of make_sound calls, for tools that record a run.
void set_sound_watch(void (*watch)(std::int16_t a, std::int16_t b));

}  // namespace skylance
