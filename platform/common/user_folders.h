// Where this user's Skylance files live on a POSIX system, one rule for
// the settings and the replays alike: $XDG_CONFIG_HOME/skylance and
// $XDG_STATE_HOME/skylance, else ~/.config/skylance and
// ~/.local/state/skylance. Only an absolute variable counts: a relative one
// (or HOME) would move the files with the current folder, so it is ignored,
// as desktops do. No SDL and no system call: the window build and the web
// page share it.
#pragma once

#include <cstdlib>
#include <string>

namespace platform::user_folders {

// What the game says where there is no such folder.
inline constexpr const char* kNone = "no home folder (HOME is unset or not an absolute path)";

// $VARIABLE/skylance, else $HOME/UNDER_HOME/skylance; empty where neither
// names an absolute path.
inline std::string xdg(const char* variable, const char* under_home) {
  if (const char* dir = std::getenv(variable); dir && dir[0] == '/') return std::string(dir) + "/skylance";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/" + under_home + "/skylance";
  }
  return {};
}

inline std::string config() { return xdg("XDG_CONFIG_HOME", ".config"); }
inline std::string state() { return xdg("XDG_STATE_HOME", ".local/state"); }

}  // namespace platform::user_folders
