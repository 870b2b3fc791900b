// SPDX-License-Identifier: MIT
#include "platform/sdl/window_settings.h"

#include <vector>

#include "platform/common/letterbox.h"
#include "platform/common/window_place.h"
#include "platform/sdl/fullscreen.h"
#include "platform/sdl/settings_file.h"

namespace platform::window_settings {
namespace {

// The size the command line's --scale opened the window at (0: none): a
// choice for one run, kept out of the settings unless the player changes it.
int g_asked_w = 0;
int g_asked_h = 0;

// The main screen, whose largest preset is the size kept where none is named.
std::vector<window_place::Screen> main_screen() {
  SDL_Rect b{};
  SDL_Rect u{};
  if (SDL_GetDisplayBounds(0, &b) != 0) return {};
  if (SDL_GetDisplayUsableBounds(0, &u) != 0) u = b;
  return {{{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}}};
}

}  // namespace

void opened_as_asked(int w, int h) {
  g_asked_w = w;
  g_asked_h = h;
}

void fullscreen_chosen(bool on) { settings_file::current().fullscreen = on; }

void scale_chosen(int scale) { settings_file::current().window_scale = scale; }

void switched(SDL_Window* window) {
  if (settings_file::current().fullscreen == fullscreen::on()) save(window);
}

void save(SDL_Window* window) {
  // A maximised window keeps the size and place it had before: its next
  // start opens maximised, and goes back to that size when the player
  // restores it. (Fullscreen says nothing about it: it stays as it was.)
  const bool maximised =
      window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0 && !fullscreen::on();
  if (window && !fullscreen::on()) settings_file::current().maximised = maximised;
  if (window && !maximised) {
    settings::Settings& s = settings_file::current();
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    fullscreen::windowed_place(window, &w, &h, &x, &y);
    s.placed = true;
    if (w != g_asked_w || h != g_asked_h) {
      s.sized = true;
      s.window_w = w;
      s.window_h = h;
      // Sized by hand away from the preset: the size is kept, not the preset.
      const window_place::Place p = window_place::preset(s.window_scale);
      if (s.window_scale > 0 && (p.w != w || p.h != h)) s.window_scale = 0;
    }
    window_place::corner_to_keep(s, main_screen(), x, y, w, h, &s.window_x, &s.window_y);
  }
  settings_file::save();
}

}  // namespace platform::window_settings
