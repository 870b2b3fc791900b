// SPDX-License-Identifier: MIT
// What the runner records of a run: the make_sound calls between
// presentations, and one JSON line per presentation with the serial numbers
// of the game's records (records.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/objects.h"
#include "platform/headless/headless.h"

namespace skylance_run {

// Starts following the game's records and sound calls (installs the
// game's node and sound watchers), from fresh serial numbers.
void start_recording();
void stop_recording();

struct tone_call {
  std::int16_t a, b;
};
// The make_sound calls since the last take_tones().
std::vector<tone_call> take_tones();

// The trace line of a presentation, without the newline.
std::string trace_line(const platform::headless::Presentation& p, const std::vector<tone_call>& tones);

}  // namespace skylance_run
