// SPDX-License-Identifier: MIT
#include "platform/sdl/paused_mark.h"

#include <algorithm>
#include <cctype>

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

void draw_volume_mark(SDL_Renderer* r, const letterbox::Rect& shown, int volume) {
  // Below the score and energy, above the title's line.
  constexpr int kVolumeRow = 24;
  mark_font::draw_placed(shown, "volume " + std::to_string(volume), kVolumeRow, 160, renderer_fill(r));
}

void draw_text_box(SDL_Renderer* r, const letterbox::Rect& shown, const std::vector<std::string>& lines) {
  constexpr int kLineAdvance = mark_font::kRows + 2;
  const int cell = mark_font::cell_for(shown);
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const int w = mark_font::width_of(std::string(longest, ' '), cell);
  const int h = (static_cast<int>(lines.size()) * kLineAdvance - 2) * cell;
  const int x0 = shown.x + (shown.w - w) / 2;
  const int y0 = shown.y + (shown.h - h) / 2;
  const mark_font::fill_fn fill = renderer_fill(r);
  fill({x0 - 2 * cell, y0 - cell, w + 4 * cell, h + 2 * cell}, false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    mark_font::draw(lines[i], x0, y0 + static_cast<int>(i) * kLineAdvance * cell, cell, fill);
  }
}

std::vector<std::string> controls_lines(const bindings::Bound& bound) {
  // A key as the player bound it (in the font's small letters), or as it is.
  auto keys = [&](bindings::GameKey k, const char* as_is) {
    const std::vector<int>& b = bound[static_cast<int>(k)];
    if (b.empty()) return std::string(as_is);
    std::string names;
    for (int usb : b) names += (names.empty() ? "" : ", ") + bindings::name_of(usb);
    for (char& c : names) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return names;
  };
  auto line = [](std::string what, const char* does) {
    what.resize(std::max<std::size_t>(what.size() + 2, 14), ' ');
    return what + does;
  };
  using bindings::GameKey;
  std::vector<std::string> lines = {"controls", ""};
  const bool arrows = bound[0].empty() && bound[1].empty() && bound[2].empty() && bound[3].empty();
  if (arrows) {
    lines.push_back(line("arrow keys", "move"));
  } else {
    lines.push_back(line(keys(GameKey::up, "up"), "up"));
    lines.push_back(line(keys(GameKey::down, "down"), "down"));
    lines.push_back(line(keys(GameKey::left, "left"), "left"));
    lines.push_back(line(keys(GameKey::right, "right"), "right"));
  }
  lines.push_back(line(keys(GameKey::fire, "space"), "fire"));
  lines.push_back(line(keys(GameKey::enter, "enter"), "start, play again"));
  lines.push_back(line(keys(GameKey::escape, "escape"), "end the game"));
  lines.push_back(line(keys(GameKey::quit, "n"), "end, at game over"));
  lines.push_back(line(keys(GameKey::sound, "s"), "sound on or off"));
  lines.push_back(line("p, pause", "hold the game"));
  lines.push_back(line("-  =", "volume"));
  lines.push_back(line("ctrl+  ctrl-", "window size"));
  lines.push_back(line("f11", "fullscreen"));
  lines.push_back("");
  lines.push_back("press a key");
  return lines;
}

}  // namespace platform
