// SPDX-License-Identifier: MIT
// The window: opened and closed with SDL's video service, a size it can
// draw into, the connection to the display lost; and the presentation's
// steps in order (the fullscreen switch, the picture, the score marks or the
// "paused" mark).
// The jobs live in files of their own: fullscreen.h (the policy),
// window_settings.h (its size and place kept), picture.h (the drawing),
// score_mark.h, paused_mark.h, window_system.h (what the system knows better than SDL).
#include "platform/sdl/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/say.h"
#include "platform/common/letterbox.h"
#include "platform/common/window_place.h"
#include "platform/sdl/frame_log.h"
#include "platform/sdl/fullscreen.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/paused_mark.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/score_mark.h"
#include "platform/sdl/settings_file.h"
#include "platform/sdl/volume.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_settings.h"
#include "platform/sdl/window_system.h"

namespace platform::display {
namespace {

constexpr const char* kTitle = "Skylance";
// The largest picture for the software renderer, which has no texture
// limit of its own: beyond any screen of today, and its whole-window
// picture and ours still fit in memory.
constexpr int kLargestSoftwarePicture = 8192;
// The exit status when the connection to the display breaks.
constexpr int kLostDisplayStatus = 3;

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The largest picture the renderer takes (its largest texture).
  int max_texture_w = kLargestSoftwarePicture;
  int max_texture_h = kLargestSoftwarePicture;
  // A window grown past what the renderer can draw into is brought back.
  bool oversized = false;
};

bool g_failed = false;

Window& win() {
  static Window w;
  return w;
}

picture::Target target() {
  const Window& d = win();
  return picture::Target{d.window, d.renderer, d.max_texture_w, d.max_texture_h};
}

// The largest window the renderer can draw into: no larger than its
// largest texture. (The software renderer's whole-window picture would
// overflow SDL's own size arithmetic at about 23000 x 23000.)
bool too_large(int w, int h) {
  const Window& d = win();
  return w > d.max_texture_w || h > d.max_texture_h;
}

// Size changes of a window too large to draw into never reach the
// renderer (which would make a picture of that size at once); the window
// is brought back to a size it can draw at the next presentation.
int SDLCALL filter_event(void*, SDL_Event* e) {
  if (e->type != SDL_WINDOWEVENT) return 1;
  const Uint8 what = e->window.event;
  if (what != SDL_WINDOWEVENT_RESIZED && what != SDL_WINDOWEVENT_SIZE_CHANGED) return 1;
  if (!too_large(e->window.data1, e->window.data2)) return 1;
  win().oversized = true;
  return 0;
}

void bring_back_oversized() {
  Window& d = win();
  if (!d.oversized) return;
  d.oversized = false;
  int w = 0;
  int h = 0;
  SDL_GetWindowSizeInPixels(d.window, &w, &h);
  if (!too_large(w, h)) return;
  SDL_SetWindowSize(d.window, std::min(w, d.max_texture_w), std::min(h, d.max_texture_h));
  picture::needs_redraw();
}

// What comes before each picture: a fullscreen switch asked for (kept in
// the settings), a window too large brought back.
void before_drawing() {
  Window& d = win();
  if (fullscreen::apply(d.window)) {
    picture::needs_redraw();
    window_settings::switched(d.window);
  }
  bring_back_oversized();
}

// The connection to the display broke: nothing can be shown or closed any
// more. One line and a status of its own.
[[noreturn]] void lost_display() {
  skylance::say("the connection to the display was lost");
  frame_log::close();
  std::_Exit(kLostDisplayStatus);
}

int g_scale_asked = 0;  // --scale N (0: as the settings say)

// The screens as they are now, the main one first.
std::vector<window_place::Screen> screens() {
  std::vector<window_place::Screen> all;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b{};
    SDL_Rect u{};
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    all.push_back({{b.x, b.y, b.w, b.h}, {u.x, u.y, u.w, u.h}});
  }
  return all;
}

// The window where the settings put it last, while that is still on a
// screen; else centred at the largest preset that fits.
SDL_Window* create_window(const settings::Settings& s) {
  const window_place::Place p = window_place::opening_place(s, g_scale_asked, screens());
  const int x = p.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : p.x;
  const int y = p.centred ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : p.y;
  SDL_Window* w = SDL_CreateWindow(kTitle, x, y, p.w, p.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) return nullptr;
  if (g_scale_asked > 0) window_settings::opened_as_asked(p.w, p.h);
  SDL_SetWindowMinimumSize(w, letterbox::kFrameWidth, letterbox::kFrameWidth * 3 / 4);
  set_window_icon(w);
  return w;
}

}  // namespace

bool open() {
  Window& d = win();
  if (d.window) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the game's own set the quit request
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");        // the game paces itself
  // The software renderer's window is shown through X's shared memory,
  // not uploaded again through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_failed = true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (const char* why = window_system::no_display(); why && !(asked && *asked)) {
    skylance::say("no display to open the window on (%s)", why);
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    skylance::say("cannot open the display: %s", SDL_GetError());
    return false;
  }
  // Where no display answers, SDL falls back to drawing nowhere: only for
  // those who ask for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    const char* name = window_system::display_name();
    skylance::say("cannot open the display%s%s", *name ? " " : "", name);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  const settings::Settings& s = settings_file::current();
  d.window = create_window(s);
  if (!d.window) {
    skylance::say("cannot open the window: %s", SDL_GetError());
    close();
    return false;
  }
  d.renderer = create_renderer(d.window);
  if (!d.renderer) {
    skylance::say("cannot draw in the window: %s", SDL_GetError());
    close();
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(d.renderer, &info) == 0 && info.max_texture_width > 0 &&
      info.max_texture_height > 0) {
    d.max_texture_w = info.max_texture_width;
    d.max_texture_h = info.max_texture_height;
  }
  SDL_SetWindowMaximumSize(d.window, d.max_texture_w, d.max_texture_h);
  SDL_SetEventFilter(filter_event, nullptr);
  window_system::watch(d.window, lost_display);
  if (frame_log::wanted()) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(d.renderer, &w, &h);
    skylance::say("drawing with %s into %dx%d pixels", info.name ? info.name : "?", w, h);
  }
  SDL_StopTextInput();  // keys only, no text composition
  fullscreen::opened(s.fullscreen);
  // Closed maximised, it opens maximised, over its kept size and place
  // (where it goes back to when restored); --scale asks for a size instead.
  if (s.maximised && g_scale_asked == 0 && !fullscreen::wanted()) SDL_MaximizeWindow(d.window);
  hold::set_on_focus_loss(s.pause_on_focus_loss);
  g_failed = false;
  return true;
}

void start_fullscreen(bool on) { fullscreen::start_as(on); }

void start_scale(int scale) { g_scale_asked = scale; }

void step_scale(int step) {
  Window& d = win();
  if (!d.window || fullscreen::on()) return;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(d.window, &w, &h);
  const int now = window_place::scale_of(w, h);
  const window_place::Place here = window_place::preset(now);
  // A window between presets steps down to the one it is just above.
  int next = step < 0 && (here.w != w || here.h != h) ? now : now + step;
  SDL_Rect usable{};
  const int screen = std::max(SDL_GetWindowDisplayIndex(d.window), 0);
  if (SDL_GetDisplayUsableBounds(screen, &usable) == 0) {
    next = std::min(next, window_place::fitting_scale({usable.x, usable.y, usable.w, usable.h}));
  }
  next = std::clamp(next, 1, settings::kLargestScale);
  const window_place::Place p = window_place::preset(next);
  window_settings::scale_chosen(next);
  if (p.w == w && p.h == h) return;
  // The frame keeps its middle where it was, and is kept on the screen
  // (its title bar first, where it is larger than the screen).
  int x = 0;
  int y = 0;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  fullscreen::frame_position(d.window, &x, &y);
  SDL_GetWindowBordersSize(d.window, &top, &left, &bottom, &right);
  const int frame_w = p.w + left + right;
  const int frame_h = p.h + top + bottom;
  x += (w - p.w) / 2;
  y += (h - p.h) / 2;
  if (usable.w > 0) {
    x = std::max(usable.x, std::min(x, usable.x + usable.w - frame_w));
    y = std::max(usable.y, std::min(y, usable.y + usable.h - frame_h));
  }
  SDL_SetWindowSize(d.window, p.w, p.h);
  SDL_SetWindowPosition(d.window, x + left, y + top);  // SDL places the window's inside
  picture::needs_redraw();
}

bool failed_to_open() { return g_failed; }

void close() {
  Window& d = win();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  window_settings::save(d.window);
  SDL_SetEventFilter(nullptr, nullptr);
  picture::forget();
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  window_system::forget();  // after the window: the system's answers to destroying it come here
  d = Window{};
  fullscreen::closed();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void set_palette(const std::uint8_t rgb[768]) { picture::set_palette(rgb); }

bool draw(const std::uint8_t* frame) {
  before_drawing();
  const int volume_shown = volume::shown_now();
  if (volume_shown >= 0 || score_mark::changing())
    picture::needs_redraw();  // the marks over each new picture
  letterbox::Rect shown;
  if (!picture::draw(target(), frame, false, &shown)) return false;
  score_mark::draw(win().renderer, shown);
  if (volume_shown >= 0 && shown.w > 0 && shown.h > 0) draw_volume_mark(win().renderer, shown, volume_shown);
  SDL_RenderFlush(win().renderer);  // draw now, so that only the swap waits for the deadline
  return true;
}

void show_paused() {
  before_drawing();
  if (volume::shown_now() >= 0) picture::needs_redraw();
  letterbox::Rect shown;
  if (!picture::draw(target(), picture::last_frame(), true, &shown)) return;
  if (shown.w > 0 && shown.h > 0) {
    if (hold::controls_shown()) {
      draw_controls(win().renderer, shown, settings_file::current().keys);
    } else {
      draw_paused_mark(win().renderer, shown, hold::held_by_key());
    }
    if (const int v = volume::shown_now(); v >= 0) draw_volume_mark(win().renderer, shown, v);
  }
  SDL_RenderPresent(win().renderer);
}

void show() {
  if (win().renderer) SDL_RenderPresent(win().renderer);
}

void toggle_fullscreen() { window_settings::fullscreen_chosen(fullscreen::toggle()); }

void needs_redraw() { picture::needs_redraw(); }

void textures_lost() { picture::textures_lost(); }

bool window_gone() { return window_system::window_gone(); }

}  // namespace platform::display
