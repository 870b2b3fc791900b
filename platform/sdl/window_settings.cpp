// SPDX-License-Identifier: MIT
#include "platform/sdl/window_settings.h"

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
  if (window) {
    settings::Settings& s = settings_file::current();
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    fullscreen::windowed_place(window, &w, &h, &x, &y);
    letterbox::window_size_for(w, h);
    s.window_x = x;
    s.window_y = y;
    s.placed = true;
    if (w != g_asked_w || h != g_asked_h) {
      s.sized = true;
      s.window_w = w;
      s.window_h = h;
      // Sized by hand away from the preset: the size is kept, not the preset.
      const window_place::Place p = window_place::preset(s.window_scale);
      if (s.window_scale > 0 && (p.w != w || p.h != h)) s.window_scale = 0;
    }
  }
  settings_file::save();
}

}  // namespace platform::window_settings
