// The settings' place on POSIX (../sdl/settings_place.h):
// $XDG_CONFIG_HOME/skylance/settings (an absolute one only), else
// ~/.config/skylance/settings.
#include "platform/sdl/settings_place.h"

#include <cstdlib>

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "skylance" / "settings";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "skylance" / "settings";
  return {};
}

}  // namespace platform::settings_place
