#include "platform/sdl/display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/letterbox.h"
#include "platform/common/palette_table.h"
#include "platform/common/sharp_scaler.h"
#include "platform/platform.h"
#include "platform/sdl/frame_log.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/settings_file.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_window.h"

namespace platform::display {
namespace {

constexpr const char* kTitle = "Skylance";
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;
// The largest picture for the software renderer, which has no texture
// limit of its own: beyond any screen of today, and its whole-window
// picture and ours still fit in memory.
constexpr int kLargestSoftwarePicture = 8192;
// The exit status when the connection to the display breaks.
constexpr int kLostDisplayStatus = 3;

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The frame in colours at the shown size, enlarged on the processor, so
  // that the renderer only copies it into the window.
  SDL_Texture* frame = nullptr;
  sharp::Scaler scaler;
  // The largest picture the renderer takes (its largest texture).
  int max_texture_w = kLargestSoftwarePicture;
  int max_texture_h = kLargestSoftwarePicture;
  int windowed_w = kWindowWidth;  // the window's place before fullscreen
  int windowed_h = kWindowHeight;
  int windowed_x = 0;
  int windowed_y = 0;
  // Fullscreen as the player asked for it (F11, Alt+Enter) and as it was
  // last made: presses in quick succession are taken together and made
  // once, at the next presentation.
  bool want_fullscreen = false;
  bool fullscreen = false;
  bool own_fullscreen = false;  // made by the game itself: no manager to ask
  // A window grown past what the renderer can draw into is brought back.
  bool oversized = false;
  // What the window shows now, so that an unchanged frame is not drawn again.
  std::array<std::uint8_t, kScreenBytes> last_drawn{};
  int last_out_w = 0;
  int last_out_h = 0;
  bool last_dimmed = false;
  bool redraw = true;
};

struct Colours {
  std::array<std::uint8_t, 768> palette{};
  std::array<std::uint32_t, 256> table{};
  std::array<std::uint32_t, 256> dimmed{};  // the same, for the picture of a held game
  bool changed = true;
};

int g_start_fullscreen = -1;  // -1: as the settings say
bool g_failed = false;

Window& win() {
  static Window w;
  return w;
}

Colours& colours() {
  static Colours c;
  return c;
}

void destroy_textures() {
  Window& d = win();
  if (d.frame) SDL_DestroyTexture(d.frame);
  d.frame = nullptr;
  d.scaler = sharp::Scaler{};
}

// The frame's picture for a shown size: the layout's, or, where that is
// larger than the renderer's textures may be, the largest 4:3 size that
// fits in them (the renderer then scales it smoothly the rest of the way).
letterbox::Layout picture_layout(const letterbox::Layout& shown) {
  const Window& d = win();
  if (shown.shown.w <= d.max_texture_w && shown.shown.h <= d.max_texture_h) return shown;
  letterbox::Layout l = letterbox::layout_for(std::min(shown.shown.w, d.max_texture_w),
                                              std::min(shown.shown.h, d.max_texture_h));
  l.shown.x = l.shown.y = 0;
  return l;
}

// The texture and the scaler for a picture of l.shown's size (made anew on
// a change of size).
bool frame_texture_for(const letterbox::Layout& l) {
  Window& d = win();
  if (d.frame && d.scaler.width == l.shown.w && d.scaler.height == l.shown.h) return true;
  destroy_textures();
  // The colours are 0xFFRRGGBB: the same bytes as the window's XRGB where
  // it has that format, so that the software renderer copies rows without
  // converting them.
  const Uint32 format = SDL_GetWindowPixelFormat(d.window) == SDL_PIXELFORMAT_RGB888
                            ? SDL_PIXELFORMAT_RGB888
                            : SDL_PIXELFORMAT_ARGB8888;
  d.frame = SDL_CreateTexture(d.renderer, format, SDL_TEXTUREACCESS_STREAMING, l.shown.w, l.shown.h);
  if (!d.frame) {
    std::fprintf(stderr, "Skylance: cannot make the frame texture: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetTextureScaleMode(d.frame, SDL_ScaleModeLinear);  // only used where the window outgrows it
  // A copy, not a blend of its alpha (every pixel is opaque).
  SDL_SetTextureBlendMode(d.frame, SDL_BLENDMODE_NONE);
  d.scaler = sharp::make_scaler(l);
  return true;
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
  d.redraw = true;
}

// The connection to the display broke: nothing can be shown or closed any
// more. One line and a status of its own.
[[noreturn]] void lost_display() {
  std::fputs("Skylance: the connection to the display was lost\n", stderr);
  frame_log::close();
  std::_Exit(kLostDisplayStatus);
}

// The window where the settings put it last (centred at first).
SDL_Window* create_window(const settings::Settings& s) {
  int w0 = s.window_w;
  int h0 = s.window_h;
  letterbox::window_size_for(w0, h0);
  const int x = s.placed ? s.window_x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  const int y = s.placed ? s.window_y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
  SDL_Window* w = SDL_CreateWindow(kTitle, x, y, w0, h0, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w) return nullptr;
  SDL_SetWindowMinimumSize(w, letterbox::kFrameWidth, letterbox::kFrameWidth * 3 / 4);
  set_window_icon(w);
  return w;
}

// Covers the screen with the window, or gives it back its place. Without a
// window manager able to do it, SDL would wait for one at every switch
// (a tenth of a second) and then believe the window covers the screen
// when it does not; there the game moves and sizes the window itself.
void apply_fullscreen() {
  Window& d = win();
  if (!d.window || d.want_fullscreen == d.fullscreen) return;
  d.redraw = true;
  d.fullscreen = d.want_fullscreen;
  if (d.fullscreen) {
    SDL_GetWindowSize(d.window, &d.windowed_w, &d.windowed_h);
    SDL_GetWindowPosition(d.window, &d.windowed_x, &d.windowed_y);
    SDL_Rect screen{};
    d.own_fullscreen = x11::no_fullscreen_manager() &&
                       SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(d.window), 0), &screen) == 0;
    if (d.own_fullscreen) {
      SDL_SetWindowBordered(d.window, SDL_FALSE);
      SDL_SetWindowPosition(d.window, screen.x, screen.y);
      SDL_SetWindowSize(d.window, screen.w, screen.h);
      SDL_ShowCursor(SDL_DISABLE);
    } else if (SDL_SetWindowFullscreen(d.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      SDL_ShowCursor(SDL_DISABLE);
    }
    return;
  }
  int w = d.windowed_w;
  int h = d.windowed_h;
  letterbox::window_size_for(w, h);
  if (d.own_fullscreen) {
    SDL_SetWindowBordered(d.window, SDL_TRUE);
    SDL_SetWindowPosition(d.window, d.windowed_x, d.windowed_y);
  } else {
    SDL_SetWindowFullscreen(d.window, 0);
  }
  d.own_fullscreen = false;
  SDL_SetWindowSize(d.window, w, h);
  SDL_ShowCursor(SDL_ENABLE);
}

// The window's size and place when not fullscreen, for the next run.
void keep_place() {
  Window& d = win();
  if (!d.window) return;
  settings::Settings& s = settings_file::current();
  if (!d.fullscreen) {
    SDL_GetWindowSize(d.window, &d.windowed_w, &d.windowed_h);
    SDL_GetWindowPosition(d.window, &d.windowed_x, &d.windowed_y);
  }
  int w = d.windowed_w;
  int h = d.windowed_h;
  letterbox::window_size_for(w, h);
  s.window_w = w;
  s.window_h = h;
  s.placed = true;
  s.window_x = d.windowed_x;
  s.window_y = d.windowed_y;
}

// The settings written when the player switched fullscreen.
void apply_fullscreen_and_keep() {
  Window& d = win();
  if (!d.window || d.want_fullscreen == d.fullscreen) return;
  apply_fullscreen();
  if (settings_file::current().fullscreen == d.fullscreen) {
    keep_place();
    settings_file::save();
  }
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
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
#ifndef _WIN32  // Windows always has its desktop
  if ((!x || !*x) && (!wayland || !*wayland) && !(asked && *asked)) {
    std::fputs("Skylance: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
               stderr);
    return false;
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Skylance: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  // Where no display answers, SDL falls back to drawing nowhere: only for
  // those who ask for it by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    std::fprintf(stderr, "Skylance: cannot open the display %s\n", x && *x ? x : wayland);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  const settings::Settings& s = settings_file::current();
  d.window = create_window(s);
  if (!d.window) {
    std::fprintf(stderr, "Skylance: cannot open the window: %s\n", SDL_GetError());
    close();
    return false;
  }
  d.renderer = create_renderer(d.window);
  if (!d.renderer) {
    std::fprintf(stderr, "Skylance: cannot draw in the window: %s\n", SDL_GetError());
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
  x11::watch(d.window, lost_display);
  if (frame_log::wanted()) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(d.renderer, &w, &h);
    std::fprintf(stderr, "Skylance: drawing with %s into %dx%d pixels\n", info.name ? info.name : "?", w, h);
  }
  SDL_StopTextInput();  // keys only, no text composition
  d.want_fullscreen = g_start_fullscreen >= 0 ? g_start_fullscreen == 1 : s.fullscreen;
  hold::set_on_focus_loss(s.pause_on_focus_loss);
  g_failed = false;
  return true;
}

void start_fullscreen(bool on) { g_start_fullscreen = on ? 1 : 0; }

bool failed_to_open() { return g_failed; }

void close() {
  Window& d = win();
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  keep_place();
  settings_file::save();
  SDL_SetEventFilter(nullptr, nullptr);
  destroy_textures();
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  x11::forget();  // after the window: X's answers to destroying it come here
  d = Window{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void set_palette(const std::uint8_t rgb[768]) {
  Colours& c = colours();
  for (int i = 0; i < 768; ++i) c.palette[i] = rgb[i] & 63;
  c.changed = true;
}

namespace {

// The word "paused" in letters of 5 x 9 cells (two rows above the small
// letters, two below), drawn by the platform over the dimmed picture.
constexpr int kMarkRows = 9;
constexpr const char* kMark[6][kMarkRows] = {
    {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."},  // p
    {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."},  // a
    {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", ".....", "....."},  // u
    {".....", ".....", ".####", "#....", ".###.", "....#", "####.", ".....", "....."},  // s
    {".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", ".....", "....."},  // e
    {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."},  // d
};

void draw_mark(SDL_Renderer* r, const letterbox::Rect& shown) {
  const int cell = std::max(1, shown.h / 200);
  const int w = (6 * 6 - 1) * cell;
  const int h = kMarkRows * cell;
  const int x0 = shown.x + (shown.w - w) / 2;
  const int y0 = shown.y + (shown.h - h) / 2;
  const SDL_Rect box{x0 - 2 * cell, y0 - cell, w + 4 * cell, h + 2 * cell};
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderFillRect(r, &box);
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  for (int letter = 0; letter < 6; ++letter) {
    for (int row = 0; row < kMarkRows; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (kMark[letter][row][col] != '#') continue;
        const SDL_Rect px{x0 + (letter * 6 + col) * cell, y0 + row * cell, cell, cell};
        SDL_RenderFillRect(r, &px);
      }
    }
  }
}

// Each colour at two fifths of its brightness.
std::uint32_t dimmed(std::uint32_t c) {
  const std::uint32_t rb = ((c & 0xFF00FFu) * 102 >> 8) & 0xFF00FFu;
  const std::uint32_t g = ((c & 0x00FF00u) * 102 >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// The frame's picture in the window (bars and picture), dimmed or not.
// False when the window already shows it.
bool draw_picture(const std::uint8_t* frame, bool dim, letterbox::Rect* shown) {
  Window& d = win();
  Colours& c = colours();
  if (!d.renderer) return false;
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(d.renderer, &out_w, &out_h) != 0) return false;
  // Only what the window really shows of that: a window manager may have
  // ignored a request that SDL took as done.
  int real_w = 0;
  int real_h = 0;
  if (x11::real_size(&real_w, &real_h)) {
    out_w = std::min(out_w, real_w);
    out_h = std::min(out_h, real_h);
  }
  // The same picture as last time (the title page): the window keeps it.
  if (!d.redraw && !c.changed && dim == d.last_dimmed && out_w == d.last_out_w && out_h == d.last_out_h &&
      std::memcmp(frame, d.last_drawn.data(), kScreenBytes) == 0) {
    return false;
  }
  d.redraw = false;
  d.last_dimmed = dim;
  d.last_out_w = out_w;
  d.last_out_h = out_h;
  if (frame != d.last_drawn.data()) std::memcpy(d.last_drawn.data(), frame, kScreenBytes);
  const letterbox::Layout l = letterbox::layout_for(out_w, out_h, d.max_texture_w, d.max_texture_h);
  *shown = l.shown;

  if (c.changed) {
    palette::build_colour_table(c.palette.data(), c.table.data());
    for (int i = 0; i < 256; ++i) c.dimmed[i] = dimmed(c.table[i]);
    c.changed = false;
  }
  // Black bars around the picture; the picture itself covers the rest.
  letterbox::Rect bars[4];
  const int bar_count = letterbox::bars_for(l, out_w, out_h, bars);
  SDL_Rect rects[4];
  for (int i = 0; i < bar_count; ++i) rects[i] = SDL_Rect{bars[i].x, bars[i].y, bars[i].w, bars[i].h};
  SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
  if (bar_count > 0) SDL_RenderFillRects(d.renderer, rects, bar_count);
  if (l.shown.w <= 0 || l.shown.h <= 0) return true;
  const SDL_Rect dst{l.shown.x, l.shown.y, l.shown.w, l.shown.h};
  if (!frame_texture_for(picture_layout(l))) {
    SDL_RenderFillRect(d.renderer, &dst);
    return true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(d.frame, nullptr, &pixels, &pitch) == 0) {
    sharp::scale_frame(d.scaler, frame, dim ? c.dimmed.data() : c.table.data(), pixels, pitch);
    SDL_UnlockTexture(d.frame);
  }
  SDL_RenderCopy(d.renderer, d.frame, nullptr, &dst);  // one to one, but where the window outgrows textures
  return true;
}

}  // namespace

bool draw(const std::uint8_t* frame) {
  apply_fullscreen_and_keep();
  bring_back_oversized();
  letterbox::Rect shown;
  if (!draw_picture(frame, false, &shown)) return false;
  SDL_RenderFlush(win().renderer);  // draw now, so that only the swap waits for the deadline
  return true;
}

void show_paused() {
  apply_fullscreen_and_keep();
  bring_back_oversized();
  Window& d = win();
  letterbox::Rect shown;
  if (!draw_picture(d.last_drawn.data(), true, &shown)) return;
  if (shown.w > 0 && shown.h > 0) draw_mark(d.renderer, shown);
  SDL_RenderPresent(d.renderer);
}

void show() {
  if (win().renderer) SDL_RenderPresent(win().renderer);
}

void toggle_fullscreen() {
  win().want_fullscreen = !win().want_fullscreen;
  settings_file::current().fullscreen = win().want_fullscreen;  // the player's choice lasts
}

void needs_redraw() { win().redraw = true; }

void textures_lost() {
  if (win().renderer) destroy_textures();
  win().redraw = true;
}

bool window_gone() { return x11::window_gone(); }

}  // namespace platform::display
