// SPDX-License-Identifier: MIT
#include "game/sound.h"

#include "base/int16.h"
#include "game/hooks.h"
#include "game/state.h"
#include "platform/platform.h"

namespace skylance {

void make_sound(std::int16_t a, std::int16_t b) {
  hook::sound(a, b);
  // With the sound off the speaker is asked for 1 Hz, which it ignores.
  platform::speaker_tone(sw_sound != 0 ? a : 1);
  platform::wait_ms(b);
  platform::speaker_off();
}

void rising_run(int from, int to, int step) {
  for (int f = from; f <= to; f += step) make_sound(i16(f), 5);
}

}  // namespace skylance
