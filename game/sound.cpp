#include "game/sound.h"

#include "base/int16.h"
#include "game/state.h"
#include "platform/platform.h"

namespace skylance {

namespace {
// A 32-bit linear congruential generator; each draw takes 15 bits of its
// upper half.
std::uint32_t seed_state = 1;
void (*sound_watch)(std::int16_t, std::int16_t) = nullptr;
bool seed_fixed = false;
std::uint32_t fixed_seed = 0;
}  // namespace

void make_sound(std::int16_t a, std::int16_t b) {
  if (sound_watch) sound_watch(a, b);
  // With the sound off the speaker is asked for 1 Hz, which it ignores.
  platform::speaker_tone(sw_sound != 0 ? a : 1);
  platform::wait_ms(b);
  platform::speaker_off();
}

void rising_run(int from, int to, int step) {
  for (int f = from; f <= to; f += step) make_sound(i16(f), 5);
}

std::int16_t draw15() {
  seed_state = seed_state * 1103515245u + 12345u;
  return static_cast<std::int16_t>((seed_state >> 16) & 0x7FFF);
}

std::int16_t scale_draw(std::int16_t r, std::int16_t num) {
  return static_cast<std::int16_t>((static_cast<std::int32_t>(r) * static_cast<std::int32_t>(num)) / 32768);
}

std::int16_t random(std::int16_t num) { return scale_draw(draw15(), num); }

void randomize() { seed_random(seed_fixed ? fixed_seed : (platform::calendar_seconds() & 0xFFFFu)); }

void fix_random_seed(std::uint32_t seed) {
  seed_fixed = true;
  fixed_seed = seed;
}

void unfix_random_seed() { seed_fixed = false; }

void seed_random(std::uint32_t seed) { seed_state = seed; }

void set_sound_watch(void (*watch)(std::int16_t, std::int16_t)) { sound_watch = watch; }

}  // namespace skylance
