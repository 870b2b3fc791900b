// SPDX-License-Identifier: MIT
// The icon's pixels come from the build: make_assets draws them from
// assets/art/icon/icon32.txt into window_icon_pixels.h.
#include "platform/sdl/window_icon.h"

#include <SDL.h>

#include "window_icon_pixels.h"

namespace platform {

void set_window_icon(SDL_Window* window) {
  // SDL only reads the pixels (and copies them for the window system).
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(skylance_icon::kRgba),
                                                         skylance_icon::kSize, skylance_icon::kSize, 32,
                                                         skylance_icon::kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace platform
