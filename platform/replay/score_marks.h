// SPDX-License-Identifier: MIT
// What the platform writes over the game's picture about scores: on the
// game-over screen the score of the game just ended and the best so far
// ("SCORE 1230   BEST 5670", and "NEW BEST" under it when that game beat
// every run before it), on the title the best alone, and "REPLAY" while a
// replay is watched. The best so far is the best kept run's (best_runs.h)
// or a better game of this run. The marks are drawn by the back end at the
// window's (or the page's) own pixels, never into the game's frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/replay/session.h"

namespace replay {

struct score_board {
  std::uint32_t kept_best = 0;  // the best of the kept runs when the program started
  bool watching = false;        // a replay is being watched: its games beat nothing
};

// A mark's text and its place on the frame: the top row, and the column
// its middle stands on (negative: at the picture's left edge).
struct placed_mark {
  std::string text;
  int row = 0;
  int centre = 0;
};

struct score_marks {
  std::string line;                 // over the free space of the screen; empty: none
  std::string note;                 // under it ("NEW BEST"); empty: none
  bool replay = false;              // the "REPLAY" mark
  std::vector<placed_mark> placed;  // each of them where it is drawn
};

// The marks to draw over the picture of the game as it stands (`g`), after
// the run's games scored `scores` (session::scores): the score line under
// the game-over texts, the best score above the title's picture, "REPLAY" in
// the lower left corner.
score_marks marks_for(const score_board& board, const std::vector<std::uint32_t>& scores,
                      const session::game_probe& g);

}  // namespace replay
