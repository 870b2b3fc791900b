// SPDX-License-Identifier: MIT
// The settings' place without POSIX or Windows (../settings_place.h): the
// folder SDL names for the user's files of the game.
#include "platform/sdl/settings_place.h"

#include <SDL.h>

namespace platform::settings_place {

std::filesystem::path settings_path() {
  char* folder = SDL_GetPrefPath("", "skylance");
  if (!folder) return {};
  std::filesystem::path path = std::filesystem::u8path(folder) / "settings";
  SDL_free(folder);
  return path;
}

}  // namespace platform::settings_place
