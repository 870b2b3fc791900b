#include "platform/sdl/window_settings.h"

#include "platform/common/letterbox.h"
#include "platform/sdl/fullscreen.h"
#include "platform/sdl/settings_file.h"

namespace platform::window_settings {

void fullscreen_chosen(bool on) { settings_file::current().fullscreen = on; }

void switched(SDL_Window* window) {
  if (settings_file::current().fullscreen == fullscreen::on()) save(window);
}

void save(SDL_Window* window) {
  if (window) {
    settings::Settings& s = settings_file::current();
    int w = 0;
    int h = 0;
    fullscreen::windowed_place(window, &w, &h, &s.window_x, &s.window_y);
    letterbox::window_size_for(w, h);
    s.window_w = w;
    s.window_h = h;
    s.placed = true;
  }
  settings_file::save();
}

}  // namespace platform::window_settings
