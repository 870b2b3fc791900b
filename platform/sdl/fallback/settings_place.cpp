// The settings' place without POSIX (../settings_place.h): the folder SDL
// names for the user's files of the game; the C library's fflush is as far
// as the file is pushed.
#include "platform/sdl/settings_place.h"

#include <SDL.h>

#include <string>

namespace platform::settings_place {

std::filesystem::path settings_path() {
  char* folder = SDL_GetPrefPath("", "skylance");
  if (!folder) return {};
  std::filesystem::path path = std::filesystem::u8path(folder) / "settings";
  SDL_free(folder);
  return path;
}

std::FILE* create_beside(const std::filesystem::path& file, std::filesystem::path& name) {
  // "x": made new, never a file that is there; the first free of a few names.
  for (int n = 1; n <= 100; ++n) {
    std::filesystem::path candidate = file;
    candidate += ".new-" + std::to_string(n);
    if (std::FILE* out = std::fopen(candidate.string().c_str(), "wx")) {
      name = candidate;
      return out;
    }
  }
  return nullptr;
}

bool write_through(std::FILE*) { return true; }

}  // namespace platform::settings_place
