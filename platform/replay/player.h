// SPDX-License-Identifier: MIT
// A replay being played: which of its bytes are due where the run stands,
// the runner's rule for positions (tools/skylance-run/README.md, "Replays"),
// and where the played run ends. No files and no clock: the window build's
// session and the web page share it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/replay/replay_file.h"

namespace replay {

struct player {
  replay played;
  std::size_t next = 0;  // the first byte not yet handed over
};

// Takes `r` to play, its bytes in the order of their positions.
player make_player(replay r);

// Hands every byte due after `presentations` and, in the frame that follows,
// `waits` waits of more than 0 ms to `deliver`.
void deliver_due(player& p, std::uint64_t presentations, std::uint32_t waits, void (*deliver)(std::uint8_t));

// Whether the played run ends here (presentations_to_play, replay_file.h).
bool quit_due(const player& p, std::uint64_t presentations);

}  // namespace replay
