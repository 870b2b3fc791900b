// SPDX-License-Identifier: MIT
#include "platform/sdl/volume.h"

#include <SDL.h>

#include <algorithm>

#include "platform/sdl/display.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/settings_file.h"

namespace platform::volume {
namespace {

constexpr int kStep = 10;
constexpr Uint64 kShownMs = 1500;

Uint64 g_shown_until = 0;

}  // namespace

void step(int direction) {
  int& v = settings_file::current().volume;
  // A loudness between steps goes to the step beside it.
  v = direction > 0 ? std::min(100, (v / kStep + 1) * kStep)
                    : std::max(0, (v + kStep - 1) / kStep * kStep - kStep);
  sdl_audio::set_volume(v);
  g_shown_until = SDL_GetTicks64() + kShownMs;
  display::needs_redraw();
}

int shown_now() {
  if (g_shown_until == 0) return -1;
  if (SDL_GetTicks64() >= g_shown_until) {
    g_shown_until = 0;
    display::needs_redraw();  // the picture without the mark
    return -1;
  }
  return settings_file::current().volume;
}

}  // namespace platform::volume
