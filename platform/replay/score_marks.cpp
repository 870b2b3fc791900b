#include "platform/replay/score_marks.h"

#include <algorithm>

namespace replay {

namespace {

// The best of the kept runs and of this run's games before game `game`.
std::uint32_t best_before(const score_board& board, int game) {
  std::uint32_t best = board.kept_best;
  if (board.watching) return best;
  const std::size_t before = game > 0 ? static_cast<std::size_t>(game) - 1 : board.scores.size();
  for (std::size_t i = 0; i < before && i < board.scores.size(); ++i) best = std::max(best, board.scores[i]);
  return best;
}

}  // namespace

score_marks marks_for(score_board& board, const session::game_probe& g) {
  session::keep_score(board.scores, g);
  score_marks m;
  m.replay = board.watching;
  if (g.game_over && g.scoring) {
    const std::uint32_t before = best_before(board, g.game);
    const bool beaten = !board.watching && g.score > before;
    m.line = "SCORE " + std::to_string(g.score) + "   BEST " + std::to_string(beaten ? g.score : before);
    if (beaten) m.note = "NEW BEST";
  } else if (g.title) {
    const std::uint32_t best = best_before(board, 0);
    if (best > 0) m.line = "BEST " + std::to_string(best);
  }
  return m;
}

}  // namespace replay
