// SPDX-License-Identifier: MIT
#include "platform/desktop/command_line.h"

#include <cstring>

#include "assets/sprite_catalogue.h"

namespace desktop {

namespace {

// At most a few dozen characters of what the user typed, printable.
std::string quoted(const char* text) {
  // The result is at most 45 characters long: 40 of the text, three dots where it was cut, and the
  // two quotes. It goes into a message, so the text must not be able to break the line or drive a
  // terminal.
  std::string q;
  for (const char* p = text; *p && q.size() < 40; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    q += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  // The loop stops at 40 without saying whether text was left, so the full length decides: exactly
  // 40 characters stay as they are, 41 get the dots.
  if (std::strlen(text) > 40) q += "...";
  return "'" + q + "'";
}

bool is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

}  // namespace

// One pass from left to right: a later option overwrites an earlier one of its kind, and the first
// wrong argument ends the reading. On false, o may already hold the options read before it, so
// callers should use it only after true.
bool parse_command_line(int argc, const char* const* argv, options& o, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // An empty string stands in for a missing value, so the checks below can read next[0] without
    // asking whether there is a next argument. It also makes an empty value and a missing one the
    // same error.
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (is(a, "--help") || is(a, "-h")) {
      o.help = true;
    } else if (is(a, "--version")) {
      o.version = true;
    } else if (is(a, "--fullscreen")) {
      // Shares one field with --window, so the last of the two wins: "--fullscreen --window" ends
      // at 0, while -1 stays only when neither is given.
      o.fullscreen = 1;
    } else if (is(a, "--window")) {
      o.fullscreen = 0;
    } else if (is(a, "--data")) {
      if (next[0] == '\0') {
        problem = "--data needs a folder (try --help)";
        return false;
      }
      // Stepping i past the value keeps the loop from reading it as an option of its own.
      o.data = argv[++i];
    } else if (std::strncmp(a, "--data=", 7) == 0 && a[7] != '\0') {
      // Seven is the length of "--data=". With nothing after the sign this branch is not taken,
      // and the argument ends as an unknown option.
      o.data = a + 7;
    } else if (is(a, "--scores")) {
      o.scores = true;
    } else if (is(a, "--replay")) {
      if (next[0] == '\0') {
        problem = "--replay needs a file, best or a rank (try --help)";
        return false;
      }
      o.replay = argv[++i];
    } else if (is(a, "--speed")) {
      // Whole strings are compared, so "20" and "" are both refused, and the single digit can be
      // turned into a number below: '4' - '0' is 4.
      if (!is(next, "1") && !is(next, "2") && !is(next, "4")) {
        problem = "--speed takes 1, 2 or 4 (try --help)";
        return false;
      }
      o.speed = next[0] - '0';
      ++i;
    } else if (is(a, "--scale")) {
      // The length is tested first, so "12", "08" and a missing value all fail. These bounds are
      // repeated in the message and in the help text, which must change with them.
      if (std::strlen(next) != 1 || next[0] < '1' || next[0] > '8') {
        problem = "--scale takes a whole number from 1 to 8 (try --help)";
        return false;
      }
      o.scale = next[0] - '0';
      ++i;
    } else {
      // Plain words without dashes end here too, since every value was already taken by its
      // option.
      problem = "unknown option " + quoted(a) + " (try --help)";
      return false;
    }
  }
  // Checked after the loop so that the order on the command line does not matter: --speed may
  // stand before its --replay.
  if (o.scores && !o.replay.empty()) {
    problem = "--scores lists the best runs, --replay watches one: one of them at a time";
    return false;
  }
  // Zero can mean "not given" because the values accepted above start at 1.
  if (o.speed != 0 && o.replay.empty()) {
    problem = "--speed is for watching a replay: --replay FILE --speed N";
    return false;
  }
  return true;
}

// Adjacent literals are joined before + applies, so each long block is a single literal. The
// std::string from std::to_string in the middle makes the whole sum a string and keeps the count
// in step with the sprite catalogue.
std::string help_text() {
  return "Usage: skylance [OPTION]...\n"
         "A horizontally scrolling shoot-'em-up in the style of the early 1990s.\n"
         "\n"
         "Options:\n"
         "  --fullscreen   start on the whole screen\n"
         "  --window       start in a window\n"
         "  --scale N      open the window at N times 320x240 (1 to 8)\n"
         "  --data DIR     read the data files from DIR\n"
         "  --replay FILE  watch a recorded run (Escape ends it, Pause holds it)\n"
         "  --replay best  watch the best kept run; --replay N: the N-th best\n"
         "  --scores       list the ten best kept runs (rank, score, date, length, file)\n"
         "  --speed N      with --replay: 2 or 4 times as fast\n"
         "  --help         show this help and end\n"
         "  --version      show the version and end\n"
         "\n"
         "Controls: arrow keys move, Space fires, S switches the sound, Escape ends the\n"
         "game; Enter leaves the title and plays again from the game-over screen, N ends\n"
         "the program there, as Ctrl+Q does on the title too. Escape does nothing on the\n"
         "title and game-over screens.\n"
         "Pause or P holds the game and lets it go on; F1 shows the controls. Minus and\n"
         "equals (or the volume keys) set the loudness; Ctrl+plus and Ctrl+minus step\n"
         "the window's size; F11 or Alt+Enter: fullscreen on or off. A gamepad plays\n"
         "too: d-pad or left stick = arrows, A = Space, Start = Enter, Back = Escape\n"
         "(held for a second: N), Y = S.\n"
         "\n"
         "Settings: one \"name = value\" a line in the settings file (below):\n"
         "window_size, window_scale, window_position, window_maximised,\n"
         "fullscreen, volume, pause_on_focus_loss, gamepad, and the keys (key_fire =\n"
         "Space, Left Ctrl; key_up, key_down, key_left, key_right, key_enter,\n"
         "key_escape, key_sound, key_quit; pad_fire = A, X and the like).\n"
         "\n"
#ifdef _WIN32
         "Replays: every run is kept in %LOCALAPPDATA%\\Skylance\\replays, named by the\n"
         "date and time it started: the last 100 runs and every run that beat the best\n"
         "before it. Settings: %APPDATA%\\Skylance\\settings. Messages:\n"
         "%LOCALAPPDATA%\\Skylance\\skylance.log.\n"
         "\n"
         "Files: the " +
         std::to_string(skylance::kDataFileCount) +
         " data files (*.spr, eng.fnt, mugi.pcx) are read from the program's\n"
         "folder, else from the current folder, else from SKYLANCE_DATA.\n"
#else
         "Settings: $XDG_CONFIG_HOME/skylance/settings (or ~/.config/skylance/settings).\n"
         "Replays: every run is kept in $XDG_STATE_HOME/skylance/replays (or\n"
         "~/.local/state/skylance/replays), named by the date and time it started: the\n"
         "last 100 runs and every run that beat the best before it. The best of them\n"
         "played with the same data files is shown on the title and game-over screens\n"
         "(a replay file named like a rank is watched as ./N).\n"
         "\n"
         "Files: the " +
         std::to_string(skylance::kDataFileCount) +
         " data files (*.spr, eng.fnt, mugi.pcx) are read from the current\n"
         "folder, else from SKYLANCE_DATA, else from the installed ../share/skylance\n"
         "beside the program (or data/ beside it in a build). SDL_VIDEODRIVER names\n"
         "SDL's video driver (offscreen and dummy only when named).\n"
#endif
         "\n"
         "Exit status: 0 a normal end, 1 a missing or damaged data file or no display,\n"
         "2 a wrong command line or a replay that cannot be shown, 3 the connection to the\n"
         "display was lost, 255 out of memory.\n";
}

}  // namespace desktop
