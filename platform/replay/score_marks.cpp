// SPDX-License-Identifier: MIT
#include "platform/replay/score_marks.h"

#include <algorithm>

namespace replay {

namespace {

// Frame rows of the marks' tops: under the game-over texts (which end at
// row 148), above the title's picture, at the foot of the frame.
constexpr int kGameOverLineRow = 162;
constexpr int kGameOverNoteRow = 176;
constexpr int kTitleLineRow = 8;
constexpr int kReplayMarkRow = 188;
// The game-over texts stand from column 95 to 246: the marks under them
// share their middle.
constexpr int kGameOverCentre = 171;
constexpr int kMiddle = 160;

// The best of the kept runs and of this run's games before game `game`.
std::uint32_t best_before(const score_board& board, const std::vector<std::uint32_t>& scores, int game) {
  std::uint32_t best = board.kept_best;
  if (board.watching) return best;
  const std::size_t before = game > 0 ? static_cast<std::size_t>(game) - 1 : scores.size();
  for (std::size_t i = 0; i < before && i < scores.size(); ++i) best = std::max(best, scores[i]);
  return best;
}

}  // namespace

score_marks marks_for(const score_board& board, const std::vector<std::uint32_t>& scores,
                      const session::game_probe& g) {
  score_marks m;
  m.replay = board.watching;
  if (g.game_over && g.scoring) {
    const std::uint32_t before = best_before(board, scores, g.game);
    const bool beaten = !board.watching && g.score > before;
    m.line = "SCORE " + std::to_string(g.score) + "   BEST " + std::to_string(beaten ? g.score : before);
    if (beaten) m.note = "NEW BEST";
  } else if (g.title) {
    const std::uint32_t best = best_before(board, scores, 0);
    if (best > 0) m.line = "BEST " + std::to_string(best);
  }
  if (!m.line.empty()) {
    m.placed.push_back(
        {m.line, g.title ? kTitleLineRow : kGameOverLineRow, g.title ? kMiddle : kGameOverCentre});
  }
  if (!m.note.empty()) m.placed.push_back({m.note, kGameOverNoteRow, kGameOverCentre});
  if (m.replay) m.placed.push_back({"REPLAY", kReplayMarkRow, -1});
  return m;
}

}  // namespace replay
