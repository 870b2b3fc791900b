#include "platform/sdl/paused_mark.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace platform {
namespace {

// Letters of 5 x 9 cells: two rows above the small letters, two below.
constexpr int kRows = 9;
constexpr int kColumns = 5;
constexpr int kAdvance = kColumns + 1;
constexpr int kLineAdvance = kRows + 2;

struct Glyph {
  char c;
  const char* rows[kRows];
};

constexpr Glyph kFont[] = {
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'b', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "####.", ".....", "....."}},
    {'c', {".....", ".....", ".####", "#....", "#....", "#....", ".####", ".....", "....."}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."}},
    {'f', {"..##.", ".#...", "####.", ".#...", ".#...", ".#...", ".#...", ".....", "....."}},
    {'g', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#.", ".....", "....."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#", ".....", "....."}},
    {'n', {".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#", ".....", "....."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###.", ".....", "....."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".....", ".####", "#...#", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#....", ".....", "....."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##.", ".....", "....."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#..", ".....", "....."}},
    {'w', {".....", ".....", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#.", ".....", "....."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", ".....", "....."}},
    {'y', {".....", ".....", "#...#", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", ".....", "....."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", ".....", "....."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", ".....", "....."}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###.", ".....", "....."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", ".....", "....."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", ".....", "....."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", ".....", "....."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", ".....", "....."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", ".....", "....."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", ".....", "....."}},
    {'+', {".....", ".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", "....."}},
    {'-', {".....", ".....", ".....", ".....", "#####", ".....", ".....", ".....", "....."}},
    {'=', {".....", ".....", ".....", "#####", ".....", "#####", ".....", ".....", "....."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", "..#..", ".#...", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#..", ".....", "....."}},
    {':', {".....", ".....", ".....", "..#..", ".....", ".....", "..#..", ".....", "....."}},
    {'/', {"....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#....", ".....", "....."}},
    {'%', {"##..#", "##.#.", "...#.", "..#..", ".#...", ".#.##", "#..##", ".....", "....."}},
};

const Glyph* glyph(char c) {
  for (const Glyph& g : kFont) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

void draw_line(SDL_Renderer* r, int x0, int y0, int cell, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = glyph(text[i]);
    if (!g) continue;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        if (g->rows[row][col] != '#') continue;
        const SDL_Rect px{x0 + (static_cast<int>(i) * kAdvance + col) * cell, y0 + row * cell, cell, cell};
        SDL_RenderFillRect(r, &px);
      }
    }
  }
}

// The lines in white on a black box whose top is `top` cells into the
// picture (-1: centred).
void draw_box(SDL_Renderer* r, const letterbox::Rect& shown, const std::vector<std::string>& lines, int top) {
  const int cell = std::max(1, shown.h / 200);
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const int w = (static_cast<int>(longest) * kAdvance - 1) * cell;
  const int h = (static_cast<int>(lines.size()) * kLineAdvance - 2) * cell;
  const int x0 = shown.x + (shown.w - w) / 2;
  const int y0 = top < 0 ? shown.y + (shown.h - h) / 2 : shown.y + top * cell;
  const SDL_Rect box{x0 - 2 * cell, y0 - cell, w + 4 * cell, h + 2 * cell};
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderFillRect(r, &box);
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    draw_line(r, x0, y0 + static_cast<int>(i) * kLineAdvance * cell, cell, lines[i]);
  }
}

}  // namespace

void draw_paused_mark(SDL_Renderer* r, const letterbox::Rect& shown) { draw_box(r, shown, {"paused"}, -1); }

void draw_volume_mark(SDL_Renderer* r, const letterbox::Rect& shown, int volume) {
  draw_box(r, shown, {"volume " + std::to_string(volume)}, 12);
}

void draw_text_box(SDL_Renderer* r, const letterbox::Rect& shown, const std::vector<std::string>& lines) {
  draw_box(r, shown, lines, -1);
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
