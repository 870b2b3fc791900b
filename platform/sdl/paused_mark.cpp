// SPDX-License-Identifier: MIT
#include "platform/sdl/paused_mark.h"

#include <algorithm>

#include "platform/common/controls_page.h"

namespace platform {

// Places the marks' text in window pixels and paints it through one fill function. That function
// keeps the bare renderer pointer, so it must not be used after the renderer is destroyed, and it
// leaves the renderer's draw colour changed.
mark_font::fill_fn renderer_fill(SDL_Renderer* r) {
  return [r](const letterbox::Rect& box, bool white) {
    const Uint8 c = white ? 255 : 0;
    SDL_SetRenderDrawColor(r, c, c, c, 255);
    const SDL_Rect rect{box.x, box.y, box.w, box.h};
    SDL_RenderFillRect(r, &rect);
  };
}

void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown, bool by_key) {
  const int cell = mark_font::cell_for(shown);
  const char* const word = by_key ? "paused: P to go on" : "paused";
  const int x0 = shown.x + (shown.w - mark_font::width_of(word, cell)) / 2;
  // With 4-pixel cells in a picture 720 high, the letters take 36 pixels and start 342 below its
  // top.
  const int y0 = shown.y + (shown.h - mark_font::kRows * cell) / 2;
  mark_font::draw(word, x0, y0, cell, renderer_fill(r));
}

void draw_volume_mark(SDL_Renderer* r, const letterbox::Rect& shown, int volume) {
  // Below the score and energy, above the title's line.
  constexpr int kVolumeRow = 24;
  mark_font::draw_placed(shown, "volume " + std::to_string(volume), kVolumeRow, 160, renderer_fill(r));
}

void draw_controls(SDL_Renderer* r, const letterbox::Rect& shown, const bindings::Bound& bound) {
  const controls_page::layout page = controls_page::fit(bound, shown);
  const mark_font::fill_fn fill = renderer_fill(r);
  // The box goes first, since the letters are painted over it.
  fill(page.box, false);
  // Nine cells of letter and two of gap: with 3-pixel cells, lines[2] starts 66 pixels below
  // page.y.
  constexpr int kLineAdvance = mark_font::kRows + 2;
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    mark_font::draw(page.lines[i], page.x, page.y + static_cast<int>(i) * kLineAdvance * page.cell, page.cell,
                    fill);
  }
}

}  // namespace platform
