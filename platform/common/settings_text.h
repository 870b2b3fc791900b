// SPDX-License-Identifier: MIT
// The player's settings as text: one setting a line, "name = value", lines
// starting with # are comments. The window build keeps them in a file of
// the user's configuration folder; nothing here touches files.
#pragma once

#include <string>
#include <vector>

#include "platform/common/key_bindings.h"

namespace platform::settings {

// The window's size presets: 1 to this many times 320x240.
constexpr int kLargestScale = 8;

struct Settings {
  bool sized = false;  // false: the largest preset that fits the screen
  int window_w = 960;  // the window's size and place when not fullscreen
  int window_h = 720;
  int window_scale = 0;  // 1..8: the window opens at that many times 320x240 (0: at window_size)
  bool placed = false;   // false: centred on the screen
  int window_x = 0;
  int window_y = 0;
  bool maximised = false;  // the window opens maximised (its size and place above: when it is not)
  bool fullscreen = false;
  int volume = 25;  // the speaker's loudness, 0..100 % of full scale
  bool pause_on_focus_loss = true;
  bool gamepad = true;
  bindings::Bound keys{};  // the game's keys as the player bound them (empty: the default ones)
  bindings::Bound pad{};   // the pad's buttons (pad_keys.h inputs) for each game key, likewise
};

bool operator==(const Settings& a, const Settings& b);

// Reads the settings from `text` over `out` (settings not named keep their
// value). Each line that names no setting, or holds a value that does not
// fit it, is left out and described in `problems` ("line 3: ..."). In a
// line that binds a game key, each name that is no key, a key of the
// window's own, or a key bound already is left out alone (and said).
void parse(const std::string& text, Settings* out, std::vector<std::string>* problems);

// The text of the settings, every one of them, with a heading comment.
std::string format(const Settings& s);

// The text of a settings file that held `text` (read as `was`), now with
// the settings of `now`: only the lines of the settings that changed are
// rewritten (the last of a name; a setting that was not there is added at
// the end); every other line stays as the player wrote it: comments, blank
// lines, lines the game left out, a byte-order mark.
std::string update(const std::string& text, const Settings& was, const Settings& now);

// What to say of `problems`: the first `named` as they are, then how many
// more there are, counted by the lines they are in.
std::vector<std::string> report(const std::vector<std::string>& problems, std::size_t named = 5);

}  // namespace platform::settings
