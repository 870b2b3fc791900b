// SPDX-License-Identifier: MIT
#include "platform/sdl/renderer.h"

#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// True where the machine shows no sign of a graphics processor (on Linux:
// no direct-rendering device and no NVIDIA one). An "accelerated" renderer
// would then be OpenGL drawn by the processor (Mesa's llvmpipe). Measured
// with tools/measure-window/measure on such a machine (960x720, in play):
// OpenGL through llvmpipe 38 % of a core and 110 MiB, SDL's software
// renderer 3.2 % and 16 MiB. This probe is the one part of the choice kept
// for that figure.
bool no_graphics_processor() {
#ifdef __linux__
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return false;
  std::filesystem::directory_iterator devices("/dev/dri", ec);
  return ec || devices == std::filesystem::directory_iterator{};
#else
  return false;
#endif
}

}  // namespace

SDL_Renderer* create_renderer(SDL_Window* window) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen && *chosen) return SDL_CreateRenderer(window, -1, 0);  // SDL honours the hint
  const bool accelerated_first = !no_graphics_processor();
  SDL_Renderer* r = nullptr;
  if (accelerated_first) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r && !accelerated_first) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return r;
}

}  // namespace platform
