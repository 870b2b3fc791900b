// SPDX-License-Identifier: MIT
#include "platform/sdl/score_mark.h"

#include "platform/common/mark_font.h"
#include "platform/replay/score_marks.h"
#include "platform/sdl/paused_mark.h"

namespace platform::score_mark {
namespace {

replay::session::probe_fn g_probe = nullptr;
replay::score_board g_board;
int g_hint_left = 0;       // title presentations the hint is still shown for
bool g_hint_gone = false;  // the hint's last picture is shown: one more without it

// Five seconds of the title, at the foot of its picture.
constexpr int kHintPresentations = 5 * 30;
constexpr int kHintRow = 188;
constexpr int kMiddle = 160;

}  // namespace

bool (*g_hint)() = nullptr;  // asked once, at the first picture

void start(replay::session::probe_fn probe, std::uint32_t kept_best, bool watching, bool (*hint)()) {
  g_probe = probe;
  g_board = replay::score_board{kept_best, watching};
  g_hint = hint;
  g_hint_left = 0;
}

bool changing() {
  if (g_hint_left > 0) return true;
  const bool gone = g_hint_gone;
  g_hint_gone = false;
  return gone;
}

void draw(SDL_Renderer* r, const letterbox::Rect& shown) {
  if (!g_probe || shown.w <= 0 || shown.h <= 0) return;
  if (g_hint) {
    g_hint_left = g_hint() ? kHintPresentations : 0;
    g_hint = nullptr;
  }
  const replay::session::game_probe g = g_probe();
  const replay::score_marks m = replay::marks_for(g_board, replay::session::scores(), g);
  for (const replay::placed_mark& p : m.placed) {
    mark_font::draw_placed(shown, p.text, p.row, p.centre, renderer_fill(r));
  }
  if (g_hint_left > 0 && g.title) {
    g_hint_gone = --g_hint_left == 0;
    mark_font::draw_placed(shown, "F1: controls", kHintRow, kMiddle, renderer_fill(r));
  }
}

}  // namespace platform::score_mark
