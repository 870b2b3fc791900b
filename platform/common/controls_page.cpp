// SPDX-License-Identifier: MIT
#include "platform/common/controls_page.h"

#include <algorithm>
#include <cctype>

#include "platform/common/mark_font.h"

namespace platform::controls_page {
namespace {

using bindings::GameKey;

// Builds the text of the controls page from the player's bindings and finds the size and place at
// which it can be drawn. entries pairs key names with what they do, page wraps the names and sets
// both columns as lines, and placed centres those lines at a given cell size. fit runs this chain
// again for each smaller cell until inside accepts the box, since the cell decides how many
// characters a line holds and so how the names wrap. Nothing is kept between calls.
constexpr int kLineAdvance = mark_font::kRows + 2;  // rows of cells from one line to the next
constexpr std::size_t kFirstColumn = 12;            // the narrowest first column, in characters
constexpr std::size_t kGap = 2;                     // between the columns

// Names stay separate because a line may break only between them; a fixed text such as "p, pause"
// is one name and is never split.
struct entry {
  std::vector<std::string> names;  // the keys, each as it is shown
  const char* does;
};

std::string small(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The keys that send game key `k`'s bytes: as bound, or its usual name while
// its own key still does, or what is left of it ("no key" for nothing).
std::vector<std::string> names_of(const bindings::Bound& bound, const bindings::Table& table, GameKey k,
                                  const char* usual) {
  const std::vector<int>& b = bound[static_cast<int>(k)];
  const std::vector<int> sending = b.empty() ? bindings::keys_sending(table, k) : b;
  // With no binding of its own, a game key that its own key still sends shows the usual name
  // alone, whatever else sends it.
  if (b.empty() && std::find(sending.begin(), sending.end(), bindings::usb_of(k)) != sending.end())
    return {usual};
  std::vector<std::string> names;
  for (int usb : sending) names.push_back(small(bindings::name_of(usb)));
  if (names.empty()) names.push_back("no key");
  return names;
}

std::vector<entry> entries(const bindings::Bound& bound) {
  const bindings::Table table = bindings::make_table(bound);
  auto of = [&](GameKey k, const char* usual) { return names_of(bound, table, k, usual); };
  std::vector<entry> all;
  // The four arrows share one line only while each shows just its usual name. One changed arrow
  // gives all four their own lines: 14 entries instead of 11.
  const bool arrows = of(GameKey::up, "up") == std::vector<std::string>{"up"} &&
                      of(GameKey::down, "down") == std::vector<std::string>{"down"} &&
                      of(GameKey::left, "left") == std::vector<std::string>{"left"} &&
                      of(GameKey::right, "right") == std::vector<std::string>{"right"};
  if (arrows) {
    all.push_back({{"arrow keys"}, "move"});
  } else {
    all.push_back({of(GameKey::up, "up"), "up"});
    all.push_back({of(GameKey::down, "down"), "down"});
    all.push_back({of(GameKey::left, "left"), "left"});
    all.push_back({of(GameKey::right, "right"), "right"});
  }
  all.push_back({of(GameKey::fire, "space"), "fire"});
  all.push_back({of(GameKey::enter, "enter"), "start, play again"});
  all.push_back({of(GameKey::escape, "escape"), "end the game"});
  all.push_back({of(GameKey::quit, "n"), "end, at game over"});
  all.push_back({of(GameKey::sound, "s"), "sound on or off"});
  all.push_back({{"p, pause"}, "hold the game"});
  all.push_back({{"-  ="}, "volume"});
  all.push_back({{"ctrl+  ctrl-"}, "window size"});
  all.push_back({{"f11"}, "fullscreen"});
  all.push_back({{"ctrl+q"}, "quit, between games"});
  return all;
}

// The names of a key in rows of at most `width` characters (a longer name
// alone in its row).
std::vector<std::string> wrapped(const std::vector<std::string>& names, std::size_t width) {
  std::vector<std::string> rows(1);
  for (const std::string& name : names) {
    std::string& row = rows.back();
    if (row.empty()) {
      row = name;
    } else if (row.size() + 2 + name.size() <= width) {
      row += ", " + name;
    } else {
      // The comma must be added before push_back, which may move the strings and leave row
      // dangling. At width 12, "w", "up" and "keypad 8" give "w, up," and then "keypad 8", as 5 +
      // 2 + 8 is over 12.
      row += ",";
      rows.push_back(name);
    }
  }
  return rows;
}

std::vector<std::string> page(const bindings::Bound& bound, std::size_t key_width, bool blanks) {
  const std::vector<entry> all = entries(bound);
  std::vector<std::vector<std::string>> keys;
  std::size_t column = kFirstColumn;
  for (const entry& e : all) {
    keys.push_back(wrapped(e.names, key_width));
    // Measured over the wrapped rows of every entry before any line is built, so the second column
    // lines up and the resize below only pads, never cuts.
    for (const std::string& row : keys.back()) column = std::max(column, row.size());
  }
  std::vector<std::string> out = {"controls"};
  if (blanks) out.emplace_back();
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t r = 0; r < keys[i].size(); ++r) {
      std::string row = keys[i][r];
      if (r == 0) {
        row.resize(column + kGap, ' ');
        row += all[i].does;
      }
      out.push_back(row);
    }
  }
  if (blanks) out.emplace_back();
  out.emplace_back("press a key");
  return out;
}

// The page's lines laid out at `cell` in the picture at `shown`.
layout placed(std::vector<std::string> lines, int cell, const letterbox::Rect& shown) {
  layout l;
  l.cell = cell;
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int w = mark_font::width_of(std::string(longest, ' '), cell);
  // The last line has no gap of 2 rows beneath it.
  const int h = (static_cast<int>(lines.size()) * kLineAdvance - 2) * cell;
  // Text wider than the picture makes the offset negative, so the box starts left of the picture
  // and inside turns it down.
  l.x = shown.x + (shown.w - w) / 2;
  l.y = shown.y + (shown.h - h) / 2;
  l.box = {l.x - 2 * cell, l.y - cell, w + 4 * cell, h + 2 * cell};
  l.lines = std::move(lines);
  return l;
}

bool inside(const letterbox::Rect& box, const letterbox::Rect& shown) {
  return box.x >= shown.x && box.y >= shown.y && box.x + box.w <= shown.x + shown.w &&
         box.y + box.h <= shown.y + shown.h;
}

}  // namespace

std::vector<std::string> lines(const bindings::Bound& bound, std::size_t key_width) {
  return page(bound, key_width, true);
}

layout fit(const bindings::Bound& bound, const letterbox::Rect& shown) {
  std::size_t does_width = 0;
  for (const entry& e : entries(bound)) does_width = std::max(does_width, std::string(e.does).size());
  layout best;
  for (int cell = mark_font::cell_for(shown); cell >= 1; --cell) {
    // The characters a line may hold at this cell, and of them the keys'.
    const int across = (shown.w / cell - 4 + 1) / mark_font::kAdvance;
    // The 4 cells taken off above are the box's side margins. The longest description has 19
    // characters, so with the gap 21 are spoken for: 50 across leaves 29 for the keys, while 30
    // leaves 9, raised to 12.
    const std::size_t key_width = static_cast<std::size_t>(
        std::max<int>(static_cast<int>(kFirstColumn), across - static_cast<int>(kGap + does_width)));
    for (const bool blanks : {true, false}) {
      // Blank lines are given up only at cell 1, when no smaller cell is left to try.
      if (!blanks && cell > 1) continue;
      best = placed(page(bound, key_width, blanks), cell, shown);
      if (inside(best.box, shown)) return best;
    }
  }
  // Nothing fitted: this is the last attempt, at cell 1 without blank lines, and its box reaches
  // past the picture.
  return best;
}

}  // namespace platform::controls_page
