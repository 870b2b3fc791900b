// SPDX-License-Identifier: MIT
// Which of SDL's renderers draws the window.
#pragma once

#include <SDL.h>

namespace platform {

// The game enlarges the picture on the processor, so the renderer only
// copies it. SDL_RENDER_DRIVER chooses, where set; else an accelerated
// renderer, else SDL's software one. Null (and SDL's error) where none can
// be made.
SDL_Renderer* create_renderer(SDL_Window* window);

}  // namespace platform
