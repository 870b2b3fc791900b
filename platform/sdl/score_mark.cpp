#include "platform/sdl/score_mark.h"

#include "platform/replay/score_marks.h"
#include "platform/sdl/mark_font.h"

namespace platform::score_mark {
namespace {

// Frame rows of the marks' tops: under the game-over texts (which end at
// row 148), above the title's picture, at the foot of the frame.
constexpr int kGameOverLineRow = 162;
constexpr int kGameOverNoteRow = 176;
constexpr int kTitleLineRow = 8;
constexpr int kReplayMarkRow = 188;
// The game-over texts stand from column 100 to 252: the marks under them
// share their middle.
constexpr int kGameOverCentre = 176;

replay::session::probe_fn g_probe = nullptr;
replay::score_board g_board;

}  // namespace

void start(replay::session::probe_fn probe, std::uint32_t kept_best, bool watching) {
  g_probe = probe;
  g_board = replay::score_board{kept_best, watching, {}};
}

void draw(SDL_Renderer* r, const letterbox::Rect& shown) {
  if (!g_probe || shown.w <= 0 || shown.h <= 0) return;
  const replay::session::game_probe g = g_probe();
  const replay::score_marks m = replay::marks_for(g_board, g);
  if (g.title) {
    mark_font::draw_centred(r, shown, m.line, kTitleLineRow);
  } else {
    mark_font::draw_centred(r, shown, m.line, kGameOverLineRow, kGameOverCentre);
    mark_font::draw_centred(r, shown, m.note, kGameOverNoteRow, kGameOverCentre);
  }
  if (m.replay) {
    const int cell = mark_font::cell_for(shown);
    mark_font::draw(r, "REPLAY", shown.x + 4 * cell, shown.y + kReplayMarkRow * shown.h / 200, cell);
  }
}

}  // namespace platform::score_mark
