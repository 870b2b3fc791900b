// SPDX-License-Identifier: MIT
#include "platform/sdl/fullscreen.h"

#include <algorithm>

#include "platform/common/letterbox.h"
#include "platform/sdl/window_system.h"

namespace platform::fullscreen {
namespace {

struct State {
  bool wanted = false;  // as the player asked for it
  bool made = false;    // as it was last made
  bool own = false;     // made by the game itself: no manager to ask
  int windowed_w = 0;   // the window's place before fullscreen
  int windowed_h = 0;
  int windowed_x = 0;
  int windowed_y = 0;
};

State g_state;
// Kept outside State, so that the resets in opened and closed leave it alone.
int g_start_as = -1;  // -1: as the settings say

void cover_screen(SDL_Window* window) {
  State& s = g_state;
  // Saved before anything changes the window, as its size and place afterwards are the screen's.
  SDL_GetWindowSize(window, &s.windowed_w, &s.windowed_h);
  frame_position(window, &s.windowed_x, &s.windowed_y);
  SDL_Rect screen{};
  // If the screen's bounds can't be read, own stays false and SDL's fullscreen is used instead.
  s.own = window_system::no_fullscreen_manager() &&
          SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &screen) == 0;
  if (s.own) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, screen.x, screen.y);
    SDL_SetWindowSize(window, screen.w, screen.h);
    SDL_ShowCursor(SDL_DISABLE);
  } else if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    SDL_ShowCursor(SDL_DISABLE);
  }
}

void give_back_place(SDL_Window* window) {
  State& s = g_state;
  int w = s.windowed_w;
  int h = s.windowed_h;
  letterbox::window_size_for(w, h);
  if (s.own) {
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowPosition(window, s.windowed_x, s.windowed_y);
  } else {
    SDL_SetWindowFullscreen(window, 0);
  }
  s.own = false;
  SDL_SetWindowSize(window, w, h);
  SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace

void frame_position(SDL_Window* window, int* x, int* y) {
  SDL_GetWindowPosition(window, x, y);
#ifndef _WIN32
  // Elsewhere a window opened at a corner has its frame there.
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
    *x -= left;
    *y -= top;
  }
#endif
  // (On Windows a window is made and moved by its inside's corner: the
  // frame's, kept, put the inside up and to the left on every start.)
}

void start_as(bool on) { g_start_as = on ? 1 : 0; }

void opened(bool settings_say) {
  g_state = State{};
  g_state.wanted = g_start_as >= 0 ? g_start_as == 1 : settings_say;
}

void closed() { g_state = State{}; }

bool toggle() {
  g_state.wanted = !g_state.wanted;
  return g_state.wanted;
}

bool apply(SDL_Window* window) {
  State& s = g_state;
  // Two toggles between calls cancel out, and nothing is switched.
  if (!window || s.wanted == s.made) return false;
  s.made = s.wanted;
  if (s.made) {
    cover_screen(window);
  } else {
    give_back_place(window);
  }
  return true;
}

bool on() { return g_state.made; }

bool wanted() { return g_state.wanted; }

void windowed_place(SDL_Window* window, int* w, int* h, int* x, int* y) {
  const State& s = g_state;
  // In fullscreen the live size is the screen's, so the saved place is given.
  if (s.made) {
    *w = s.windowed_w;
    *h = s.windowed_h;
    *x = s.windowed_x;
    *y = s.windowed_y;
    return;
  }
  SDL_GetWindowSize(window, w, h);
  frame_position(window, x, y);
}

}  // namespace platform::fullscreen
