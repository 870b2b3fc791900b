// The settings' place on POSIX (../sdl/settings_place.h):
// $XDG_CONFIG_HOME/skylance/settings (an absolute one only), else
// ~/.config/skylance/settings; mkostemp makes the new file (O_CREAT |
// O_EXCL, a name of its own), fsync puts it on the disk.
#include "platform/sdl/settings_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::settings_place {

std::filesystem::path settings_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "skylance" / "settings";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".config" / "skylance" / "settings";
  return {};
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
