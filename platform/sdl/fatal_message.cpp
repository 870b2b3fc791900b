// SPDX-License-Identifier: MIT
// platform.h's fatal message in the window build: the error box
// (error_box.h), where there is a screen to show it on.
#include <SDL.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/sdl/error_box.h"

namespace platform {

void error_box::show_here(const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Skylance", text, nullptr);
}

void show_fatal_message(const char* text) {
  // Without a screen to show it on the box would only fail (or, with a
  // display left in the environment, wait for a click nobody can give).
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return;
  error_box::show(text);
}

}  // namespace platform
