#include "platform/sdl/paused_mark.h"

#include <algorithm>

namespace platform {
namespace {

// The word "paused" in letters of 5 x 9 cells (two rows above the small
// letters, two below).
constexpr int kMarkRows = 9;
constexpr const char* kMark[6][kMarkRows] = {
    {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."},  // p
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."},  // a
    {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."},  // u
    {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."},  // s
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."},  // e
    {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."},  // d
};

}  // namespace

void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown) {
  const int cell = std::max(1, shown.h / 200);
  const int w = (6 * 6 - 1) * cell;
  const int h = kMarkRows * cell;
  const int x0 = shown.x + (shown.w - w) / 2;
  const int y0 = shown.y + (shown.h - h) / 2;
  const SDL_Rect box{x0 - 2 * cell, y0 - cell, w + 4 * cell, h + 2 * cell};
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderFillRect(r, &box);
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  for (int letter = 0; letter < 6; ++letter) {
    for (int row = 0; row < kMarkRows; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (kMark[letter][row][col] != '#') continue;
        const SDL_Rect px{x0 + (letter * 6 + col) * cell, y0 + row * cell, cell, cell};
        SDL_RenderFillRect(r, &px);
      }
    }
  }
}

}  // namespace platform
