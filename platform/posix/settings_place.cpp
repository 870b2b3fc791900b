// The settings' place on POSIX (../sdl/settings_place.h):
// $XDG_CONFIG_HOME/skylance/settings, else ~/.config/skylance/settings, by
// the rule the replays' folder follows (../common/user_folders.h);
// mkostemp makes the new file (O_CREAT | O_EXCL, a name of its own), fsync
// puts it on the disk.
#include "platform/sdl/settings_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/common/user_folders.h"

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const std::string config = user_folders::config();
  return config.empty() ? std::filesystem::path() : std::filesystem::path(config) / "settings";
}

std::FILE* create_beside(const std::filesystem::path& file, std::filesystem::path& name) {
  std::string pattern = file.string() + ".new-XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  fchmod(fd, 0644);
  std::FILE* out = fdopen(fd, "w");
  if (!out) {
    close(fd);
    unlink(pattern.c_str());
    return nullptr;
  }
  name = pattern;
  return out;
}

bool write_through(std::FILE* file) { return fsync(fileno(file)) == 0; }

}  // namespace platform::settings_place
