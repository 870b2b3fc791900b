// SPDX-License-Identifier: MIT
// The settings' place on POSIX and on Windows (../sdl/settings_place.h):
// the file "settings" in the user's folder of the game's settings, which
// the system's side names (platform/common/os.h: $XDG_CONFIG_HOME/skylance,
// else ~/.config/skylance, by the one rule of the user's folders that the
// replays' folder follows too; %APPDATA%\Skylance on Windows).
#include "platform/sdl/settings_place.h"

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const std::string folder = os::settings_folder();
  return folder.empty() ? std::filesystem::path() : skylance::utf8_path(folder) / "settings";
}

}  // namespace platform::settings_place
