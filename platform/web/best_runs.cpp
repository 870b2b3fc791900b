// SPDX-License-Identifier: MIT
#include "platform/web/best_runs.h"

#include <algorithm>

#include "platform/common/mark_font.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/score_marks.h"
#include "platform/web/display.h"
#include "platform/web/page.h"

namespace platform::web::best_runs {
namespace {

struct state {
  replay::session::probe_fn probe = nullptr;
  bool watching = false;
  std::string digest;
  replay::score_board board;
  std::vector<std::uint32_t> scores;  // this run's games
  int kept_game = 0;                  // the last game handed to the page
  std::uint64_t presentations = 0;
  std::string drawn;
};

state& s() {
  static state st;
  return st;
}

std::uint32_t best_of(const std::vector<std::uint32_t>& scores) {
  return scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
}

// The run so far with the scores of its games in its header, so that it
// ranks where it is kept as a whole one would (cut short: no end line).
std::string run_so_far(const std::vector<std::uint32_t>& scores) {
  const std::string text = replay::session::recorded_text();
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return text;
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text.substr(0, end + 1), r, error)) return text;
  r.head.scores = scores;
  return replay::header_line(r.head) + text.substr(end + 1);
}

}  // namespace

void start(replay::session::probe_fn probe, bool watching) {
  state& st = s();
  st = state{};
  st.probe = probe;
  st.watching = watching;
  st.digest = replay::data_digest(".");
  st.board = replay::score_board{page::kept_best(st.digest), watching, {}};
}

void presented() {
  state& st = s();
  ++st.presentations;
  if (!st.probe || st.watching) return;
  const replay::session::game_probe g = st.probe();
  replay::session::keep_score(st.scores, g);
  if (g.game_over && g.game != st.kept_game) {
    st.kept_game = g.game;
    page::keep_run(run_so_far(st.scores), st.digest, best_of(st.scores), st.presentations, false);
  }
}

void finished() {
  state& st = s();
  if (!st.probe || st.watching) return;
  page::keep_run(replay::session::recorded_text(), st.digest, best_of(st.scores), st.presentations, true);
}

void set_kept_best(std::uint32_t best) {
  s().board.kept_best = best;
  display::needs_redraw();
}

void draw(std::uint32_t* pixels, const letterbox::Rect& size) {
  state& st = s();
  st.drawn.clear();
  if (!st.probe || size.w <= 0 || size.h <= 0) return;
  const replay::score_marks m = replay::marks_for(st.board, st.probe());
  auto fill = [&](const letterbox::Rect& box, bool white) {
    const int x0 = std::max(box.x, 0);
    const int x1 = std::min(box.x + box.w, size.w);
    const int y0 = std::max(box.y, 0);
    const int y1 = std::min(box.y + box.h, size.h);
    const std::uint32_t colour = white ? 0xFFFFFFFFu : 0xFF000000u;  // RGBA bytes, opaque
    for (int y = y0; y < y1; ++y) {
      std::fill(pixels + static_cast<std::size_t>(y) * size.w + x0,
                pixels + static_cast<std::size_t>(y) * size.w + x1, colour);
    }
  };
  for (const replay::placed_mark& p : m.placed) {
    mark_font::draw_placed({0, 0, size.w, size.h}, p.text, p.row, p.centre, fill);
    st.drawn += p.text + "\n";
  }
}

bool has_marks() {
  state& st = s();
  return st.probe && !replay::marks_for(st.board, st.probe()).placed.empty();
}

std::string drawn_marks() { return s().drawn; }

}  // namespace platform::web::best_runs
