// SPDX-License-Identifier: MIT
#include "platform/sdl/hold.h"

#include "platform/sdl/display.h"
#include "platform/sdl/events.h"
#include "platform/sdl/keyboard.h"

namespace platform::hold {
namespace {

// Keeps each reason for holding the game as its own flag, which held() combines afresh at every
// call, so the end of one reason leaves the others in force. Window events and keys set and clear
// the flags; wait_while_held() blocks until none counts or `quit` says so.
struct Reasons {
  bool on_focus_loss = true;
  bool unfocused = false;
  bool minimised = false;
  bool by_key = false;
  bool controls = false;
};

Reasons g;

}  // namespace

void set_on_focus_loss(bool on) { g.on_focus_loss = on; }

void on_window_event(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      g.unfocused = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      g.unfocused = false;
      g.minimised = false;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      g.minimised = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
      g.minimised = false;
      break;
    default:
      break;
  }
}

void pause_key() { g.by_key = !g.by_key; }

void show_controls() {
  g.controls = true;
  display::needs_redraw();
}

bool controls_shown() { return g.controls; }

void controls_key() {
  g.controls = false;
  display::needs_redraw();
}

bool held_by_key() { return g.by_key; }

// Focus and minimising are tracked even while on_focus_loss is off, so turning it on counts at
// once.
bool held() { return g.by_key || g.controls || (g.on_focus_loss && (g.unfocused || g.minimised)); }

void wait_while_held(bool (*quit)()) {
  if (!held()) return;
  keyboard::release_held();
  while (held() && !quit()) {
    display::show_paused();
    // Given no event to fill, SDL leaves what arrived in the queue for pump(); the 50 ms limit
    // lets quit() be asked even when nothing comes.
    SDL_WaitEventTimeout(nullptr, 50);  // asleep until something happens
    events::pump();
  }
}

}  // namespace platform::hold
