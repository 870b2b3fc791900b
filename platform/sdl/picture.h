// SPDX-License-Identifier: MIT
// The drawing of the window's picture: the 320x200 frame in the palette's
// colours, enlarged sharp on the processor to the size shown
// (../common/sharp_scaler.h) and copied by the renderer, in black bars
// (../common/letterbox.h); dimmed for a held game. A picture the window
// already shows is not drawn again.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/letterbox.h"

namespace platform::picture {

// Where to draw: the window, its renderer and the renderer's largest
// texture.
struct Target {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  int max_texture_w = 0;
  int max_texture_h = 0;
};

// Takes effect at the next draw: 768 6-bit components.
void set_palette(const std::uint8_t rgb[768]);

// Draws `frame` (320x200 palette indices), dimmed or not, into the
// renderer, to be shown by the caller; *shown is where the picture lies.
// False when the window already shows it.
bool draw(const Target& t, const std::uint8_t* frame, bool dim, letterbox::Rect* shown);

// The frame drawn last (all black before the first).
const std::uint8_t* last_frame();

// The window needs a fresh picture (exposed, resized, ...).
void needs_redraw();

// The renderer lost its textures (made again at the next draw), or is
// about to be destroyed.
void textures_lost();

// The window closed: its textures gone, nothing drawn remembered (the
// palette stays).
void forget();

}  // namespace platform::picture
