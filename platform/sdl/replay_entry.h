// SPDX-License-Identifier: MIT
// The window build's replays (platform/replay): every run recorded into
// the user's replays folder, or a replay watched instead of played.
#pragma once

#include <cstdint>
#include <string>

#include "platform/replay/session.h"

namespace platform::replay_entry {

struct started {
  int refused = -1;        // -1 to go on, else the exit status of a replay that cannot be played
  std::uint32_t seed = 0;  // the seed the game must take for this run
};

// Before the game starts (in the folder of the data files, whose digest is
// `data`). With a replay file: it is read and checked against those data
// files, and the run will play it at `speed` (1, 2 or 4), with the replay's
// seed. Without: this run is recorded, with `seed` (the one the game would
// take from the clock) and `probe` for each game's final score. A replay
// that cannot be played is refused with one line on the standard error.
started start(const std::string& replay_file, int speed, std::uint32_t seed, const std::string& data,
              replay::session::probe_fn probe);

// After the game: the recording completed.
void end();

}  // namespace platform::replay_entry
