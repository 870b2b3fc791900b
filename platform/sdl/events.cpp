// SPDX-License-Identifier: MIT
#include "platform/sdl/events.h"

#include <SDL.h>

#include "platform/sdl/display.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/keyboard.h"

namespace platform::events {
namespace {

// Nothing here clears it, so a quit once seen stays seen, even if the display is closed and opened
// again.
bool g_quit = false;

}  // namespace

void pump() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        g_quit = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        keyboard::on_key(e.key);
        break;
      case SDL_WINDOWEVENT:
        // The keys are let go before hold hears of the same event, since losing the focus can
        // pause the game.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard::release_held();  // the pads' keys too
        hold::on_window_event(e.window);
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_quit = true;
        display::needs_redraw();  // exposed, resized, shown again, ...
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        gamepad::on_event(e);
        break;
      // Here only the contents of render targets are lost, so a redraw is enough; after a device
      // reset the textures themselves must be made again.
      case SDL_RENDER_TARGETS_RESET:
        display::needs_redraw();
        break;
      case SDL_RENDER_DEVICE_RESET:
        display::textures_lost();
        break;
      default:
        break;
    }
  }
  // Runs once a pump, after the queue is drained, even when no event came.
  gamepad::tick();
}

bool quit_seen() { return g_quit; }

void request_quit() { g_quit = true; }

}  // namespace platform::events
