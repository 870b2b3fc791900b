// The window build's replays (platform/replay): every run recorded into
// the user's replays folder, or a replay watched instead of played.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::replay_entry {

// Before the game starts (in the folder of the data files). With a replay
// file: it is read and checked against the data files here, and the run
// will play it at `speed` (1, 2 or 4). Without: this run is recorded.
// Returns -1 to go on, or the exit status of a replay that cannot be
// played (one line on the standard error has said why). A recorded run
// takes its seed from the clock, as the game would, unless `seed` names
// one (tests).
int start(const std::string& replay_file, int speed, std::optional<std::uint32_t> seed = std::nullopt);

// After the game: the recording completed.
void end();

}  // namespace platform::replay_entry
