#include "platform/sdl/paused_mark.h"

namespace platform {

mark_font::fill_fn renderer_fill(SDL_Renderer* r) {
  return [r](const letterbox::Rect& box, bool white) {
    const Uint8 c = white ? 255 : 0;
    SDL_SetRenderDrawColor(r, c, c, c, 255);
    const SDL_Rect rect{box.x, box.y, box.w, box.h};
    SDL_RenderFillRect(r, &rect);
  };
}

void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown) {
  const int cell = mark_font::cell_for(shown);
  const char* const word = "paused";
  const int x0 = shown.x + (shown.w - mark_font::width_of(word, cell)) / 2;
  const int y0 = shown.y + (shown.h - mark_font::kRows * cell) / 2;
  mark_font::draw(word, x0, y0, cell, renderer_fill(r));
}

}  // namespace platform
