// The settings' place on POSIX (../sdl/settings_place.h):
// $XDG_CONFIG_HOME/skylance/settings, else ~/.config/skylance/settings, by
// the one rule of the user's folders that the replays' folder follows too
// (platform/common/os.h: absolute paths only).
#include "platform/sdl/settings_place.h"

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const std::string config = os::config_folder();
  return config.empty() ? std::filesystem::path() : skylance::utf8_path(config) / "settings";
}

}  // namespace platform::settings_place
