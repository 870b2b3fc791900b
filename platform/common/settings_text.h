// The player's settings as text: one setting a line, "name = value", lines
// starting with # are comments. The window build keeps them in a file of
// the user's configuration folder; nothing here touches files.
#pragma once

#include <string>
#include <vector>

namespace platform::settings {

struct Settings {
  int window_w = 960;  // the window's size and place when not fullscreen
  int window_h = 720;
  bool placed = false;  // false: centred on the screen
  int window_x = 0;
  int window_y = 0;
  bool fullscreen = false;
  int volume = 25;  // the speaker's loudness, 0..100 % of full scale
  bool pause_on_focus_loss = true;
  bool gamepad = true;
};

bool operator==(const Settings& a, const Settings& b);

// Reads the settings from `text` over `out` (settings not named keep their
// value). Each line that names no setting, or holds a value that does not
// fit it, is left out and described in `problems` ("line 3: ...").
void parse(const std::string& text, Settings* out, std::vector<std::string>* problems);

// The text of the settings, every one of them, with a heading comment.
std::string format(const Settings& s);

}  // namespace platform::settings
