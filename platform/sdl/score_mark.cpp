// SPDX-License-Identifier: MIT
#include "platform/sdl/score_mark.h"

#include "platform/common/mark_font.h"
#include "platform/replay/score_marks.h"
#include "platform/sdl/paused_mark.h"

namespace platform::score_mark {
namespace {

replay::session::probe_fn g_probe = nullptr;
replay::score_board g_board;

}  // namespace

void start(replay::session::probe_fn probe, std::uint32_t kept_best, bool watching) {
  g_probe = probe;
  g_board = replay::score_board{kept_best, watching};
}

void draw(SDL_Renderer* r, const letterbox::Rect& shown) {
  if (!g_probe || shown.w <= 0 || shown.h <= 0) return;
  const replay::score_marks m = replay::marks_for(g_board, replay::session::scores(), g_probe());
  for (const replay::placed_mark& p : m.placed) {
    mark_font::draw_placed(shown, p.text, p.row, p.centre, renderer_fill(r));
  }
}

}  // namespace platform::score_mark
