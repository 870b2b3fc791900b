#include "platform/sdl/paused_mark.h"

#include "platform/sdl/mark_font.h"

namespace platform {

void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown) {
  const int cell = mark_font::cell_for(shown);
  const char* const word = "paused";
  const int x0 = shown.x + (shown.w - mark_font::width_of(word, cell)) / 2;
  const int y0 = shown.y + (shown.h - mark_font::kRows * cell) / 2;
  mark_font::draw(r, word, x0, y0, cell);
}

}  // namespace platform
