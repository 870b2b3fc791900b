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

// What one run needs between calls; start() replaces it whole. The marks are a cache: presented()
// and set_kept_best() drop it, and the next marks() call works it out again.
struct state {
  replay::session::probe_fn probe = nullptr;
  bool watching = false;
  std::string digest;
  replay::score_board board;
  int kept_game = 0;  // the last game handed to the page
  std::uint64_t presentations = 0;
  // The marks of the game as it stands, worked out once a presentation
  // (or when the kept best changes): has_marks and draw both use them.
  replay::score_marks marks;
  bool marks_known = false;
  std::string drawn;
};

state& s() {
  static state st;
  return st;
}

// No scores count as 0, since max_element would then return the end, which must not be read.
std::uint32_t best_of(const std::vector<std::uint32_t>& scores) {
  return scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
}

// The marks of the game as it stands.
const replay::score_marks& marks(state& st) {
  if (!st.marks_known) {
    st.marks =
        st.probe ? replay::marks_for(st.board, replay::session::scores(), st.probe()) : replay::score_marks{};
    st.marks_known = true;
  }
  return st.marks;
}

}  // namespace

void start(replay::session::probe_fn probe, bool watching, const std::string& data) {
  state& st = s();
  // Clears the last run's counters, cached marks and drawn texts, so it comes before the fields
  // are filled.
  st = state{};
  st.probe = probe;
  st.watching = watching;
  st.digest = data;
  st.board = replay::score_board{page::kept_best(st.digest), watching};
}

void presented() {
  state& st = s();
  ++st.presentations;
  // Dropped before the return below, so that the marks follow the game in a watched replay too.
  st.marks_known = false;
  if (!st.probe || st.watching) return;
  const replay::session::game_probe g = st.probe();
  // A game stays over for many presentations, but is handed over once: when game 1 ends kept_game
  // becomes 1, and nothing more is sent until a game with another number is over.
  if (g.game_over && g.game != st.kept_game) {
    st.kept_game = g.game;
    page::keep_run(replay::session::recorded_so_far(), st.digest, best_of(replay::session::scores()),
                   st.presentations, false);
  }
}

void finished() {
  state& st = s();
  if (!st.probe || st.watching) return;
  page::keep_run(replay::session::recorded_text(), st.digest, best_of(replay::session::scores()),
                 st.presentations, true);
}

// The redraw must be asked for, because display::prepare() skips a frame whose screen and palette
// are unchanged, and the new best would not appear.
void set_kept_best(std::uint32_t best) {
  state& st = s();
  st.board.kept_best = best;
  st.marks_known = false;
  display::needs_redraw();
}

void draw(std::uint32_t* pixels, const letterbox::Rect& size) {
  state& st = s();
  // Emptied before the return, so display::prepare() can pass a zero size just to clear the record
  // of drawn texts.
  st.drawn.clear();
  if (!st.probe || size.w <= 0 || size.h <= 0) return;
  const replay::score_marks& m = marks(st);
  auto fill = [&](const letterbox::Rect& box, bool white) {
    // Boxes are cut at the picture's edges: x -3 with width 10 fills columns 0 to 6.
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

// Fills the same cache draw() reads, so the picture size display::prepare() picks by this answer
// fits the marks then drawn.
bool has_marks() { return !marks(s()).placed.empty(); }

std::string drawn_marks() { return s().drawn; }

}  // namespace platform::web::best_runs
