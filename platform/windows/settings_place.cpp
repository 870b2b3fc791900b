// The settings' place on Windows (../sdl/settings_place.h):
// "%APPDATA%\Skylance\settings", the roaming folder of the user's
// programs' settings.
#include "platform/sdl/settings_place.h"

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const std::string folder = os::roaming_folder();
  if (folder.empty()) return {};
  return skylance::utf8_path(folder) / "settings";
}

}  // namespace platform::settings_place
