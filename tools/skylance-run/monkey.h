// SPDX-License-Identifier: MIT
// The monkey: random presses and releases of the game's keys, so that a
// long run plays game after game. It never presses N, so only a frame limit
// ends such a run.
#pragma once

#include <cstdint>

#include "platform/headless/headless.h"

namespace skylance_run {

// A key source for the headless machine, driven by its own generator seeded
// with `seed` (the game's random numbers are left alone). It looks at the
// screen that was just presented: on the title and the game-over screen it
// presses Enter soon; in play it fires most of the time, holds arrows for
// stretches, toggles the sound now and then and presses Escape rarely (a
// few times in 10000 frames).
platform::headless::KeySource make_monkey(std::uint64_t seed);

}  // namespace skylance_run
