// The machine of platform.h in a window: display, keyboard, pacing and
// the program's end, through SDL2. The speaker lives in sdl_audio.cpp.
//
// Display: a resizable window showing the 320x200 frame at 4:3, letterboxed
// in black, sharp at every size (see platform/common/letterbox.h). The
// processor enlarges the frame to the shown size (platform/common/
// sharp_scaler.h) and the renderer only copies it; an unchanged frame is not
// drawn again. F11 and Alt+Enter switch between the window and the whole
// screen.
//
// Keyboard: every key event of the window becomes the bytes a PC keyboard
// sends (scan code set 1), handed to the installed handler one at a time.
//
// Pacing: present() shows at most kFrameRate frames per second, on absolute
// deadlines of the high-resolution counter.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "platform/common/frame_pacer.h"
#include "platform/common/letterbox.h"
#include "platform/common/palette_table.h"
#include "platform/common/scancodes.h"
#include "platform/common/sharp_scaler.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/x11_window.h"

namespace platform {
namespace {

constexpr int kFrameRate = 30;
constexpr const char* kTitle = "Skylance";
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;
constexpr int kLargestSoftwarePicture = 8192;
// The exit status when the connection to the display breaks.
constexpr int kLostDisplayStatus = 3;

// Waits sleep in pieces no longer than this, so that the keyboard is served
// while the game waits.
constexpr std::int64_t kServeEveryUs = 4000;
// The system's sleeps wake a little late, so a wait sleeps until this much
// before its end and watches the clock for the rest. No yielding there: on
// a busy machine a yield can give the processor away for milliseconds.
constexpr std::int64_t kSpinUs = 100;

constexpr std::size_t kFrameLogFlushBytes = 16 * 1024;

volatile std::sig_atomic_t g_quit_signal = 0;

extern "C" void on_quit_signal(int) { g_quit_signal = 1; }

// Ctrl+C and a polite kill ask the game to end, like closing the window.
// A second one ends the program at once (the handler is reset).
bool install_signal_handlers() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;  // e.g. under nohup
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
  return true;
}

[[maybe_unused]] const bool g_signals_installed = install_signal_handlers();

void platform_own_keyboard_handler() {}

struct Display {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The frame in colours at the shown size, enlarged on the processor, so
  // that the renderer only copies it into the window.
  SDL_Texture* frame = nullptr;
  sharp::Scaler scaler;
  // The largest picture the renderer takes (its largest texture; for the
  // software renderer, which has no such limit, 8192: beyond any screen of
  // today, and its whole-window picture and ours still fit in memory).
  int max_texture_w = kLargestSoftwarePicture;
  int max_texture_h = kLargestSoftwarePicture;
  int windowed_w = kWindowWidth;  // the window's size before fullscreen
  int windowed_h = kWindowHeight;
  int windowed_x = 0;  // and where it was (for the game's own fullscreen)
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
  std::array<std::uint8_t, kScreenBytes> shown_screen{};
  int shown_out_w = 0;
  int shown_out_h = 0;
  bool redraw = true;  // the window needs a fresh picture (exposed, resized, ...)
};

struct Machine {
  std::array<std::uint8_t, kScreenBytes> screen{};
  std::array<std::uint8_t, 768> palette{};
  std::array<std::uint32_t, 256> colours{};
  bool palette_changed = true;

  Display display;
  bool video_ready = false;  // SDL's video (and event) service is running
  bool audio_open = false;

  KeyboardHandler handler = platform_own_keyboard_handler;
  std::uint8_t port = 0;
  std::array<bool, SDL_NUM_SCANCODES> held{};       // keys whose release is owed to the game
  std::array<bool, SDL_NUM_SCANCODES> swallowed{};  // shortcut keys kept from the game until released
  bool quit = false;

  std::int64_t ticks_per_second = 0;
  std::uint64_t epoch = 0;
  pacing::FramePacer pacer;

  std::int64_t waits_asked_us = 0;  // this frame's waits, for the frame log
  std::int64_t waits_took_us = 0;

  bool frame_log_checked = false;
  std::FILE* frame_log = nullptr;
  std::string frame_log_buffer;
  long long frame_log_flushed_us = 0;
};

Machine& m() {
  static Machine machine;
  return machine;
}

// ---- time -----------------------------------------------------------------

void tighten_timer_slack();

void start_clock() {
  Machine& mc = m();
  if (mc.ticks_per_second != 0) return;
  tighten_timer_slack();
  mc.ticks_per_second = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
  mc.epoch = SDL_GetPerformanceCounter();
  mc.pacer = pacing::make_pacer(mc.ticks_per_second, kFrameRate);
}

std::int64_t now_ticks() {
  start_clock();
  return static_cast<std::int64_t>(SDL_GetPerformanceCounter() - m().epoch);
}

std::int64_t ticks_to_us(std::int64_t ticks) {
  const std::int64_t f = m().ticks_per_second;
  return ticks / f * 1'000'000 + ticks % f * 1'000'000 / f;
}

std::int64_t us_to_ticks(std::int64_t us) {
  const std::int64_t f = m().ticks_per_second;
  return us / 1'000'000 * f + us % 1'000'000 * f / 1'000'000;
}

void pump_events();

// Sleeps until the counter reaches `deadline`: one sleep up to shortly
// before it, then the last fraction of a millisecond on the clock. With
// `serve`, the keyboard and the window are served every few ms.
void sleep_until(std::int64_t deadline, bool serve) {
  for (;;) {
    if (serve) pump_events();
    const std::int64_t left_us = ticks_to_us(deadline - now_ticks());
    if (left_us <= 0) return;
    if (left_us <= kSpinUs) break;
    std::int64_t nap_us = left_us - kSpinUs;
    if (serve && nap_us > kServeEveryUs) nap_us = kServeEveryUs;
    std::this_thread::sleep_for(std::chrono::microseconds(nap_us));
  }
  while (now_ticks() < deadline) {
  }
}

// Linux lets a sleep wake up to 50 us late by default, to batch timers;
// the game's waits are short enough for that to matter.
void tighten_timer_slack() {
#ifdef __linux__
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);  // 1 us
#endif
}

// ---- the frame-interval log -------------------------------------------------

void flush_frame_log() {
  Machine& mc = m();
  if (!mc.frame_log) return;
  std::fwrite(mc.frame_log_buffer.data(), 1, mc.frame_log_buffer.size(), mc.frame_log);
  std::fflush(mc.frame_log);
  mc.frame_log_buffer.clear();
}

void close_frame_log() {
  Machine& mc = m();
  if (!mc.frame_log) return;
  flush_frame_log();
  std::fclose(mc.frame_log);
  mc.frame_log = nullptr;
  mc.frame_log_checked = false;  // a later presentation appends again
}

// One line per presentation: the time on the system's steady clock in
// microseconds (so that a measurement can line the frames up with its own
// clock), then, in microseconds, the waits the game asked for during the
// frame, the time those waits took, and how late the presentation woke
// after its deadline. Written out about once a second and at the end.
void log_presentation(std::int64_t late_us) {
  Machine& mc = m();
  if (!mc.frame_log_checked) {
    mc.frame_log_checked = true;
    const char* path = std::getenv("SKYLANCE_FRAME_LOG");
    if (path && *path) {
      mc.frame_log = std::fopen(path, "a");
      if (!mc.frame_log) std::fprintf(stderr, "Skylance: cannot write the frame log %s\n", path);
      static const bool registered = std::atexit(close_frame_log) == 0;
      (void)registered;
    }
  }
  if (!mc.frame_log) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%lld %lld %lld %lld\n", static_cast<long long>(us),
                              static_cast<long long>(mc.waits_asked_us),
                              static_cast<long long>(mc.waits_took_us), static_cast<long long>(late_us));
  if (n > 0) mc.frame_log_buffer.append(line, static_cast<std::size_t>(n));
  if (mc.frame_log_buffer.size() >= kFrameLogFlushBytes || us - mc.frame_log_flushed_us >= 1'000'000) {
    flush_frame_log();
    mc.frame_log_flushed_us = us;
  }
}

// ---- audio ----------------------------------------------------------------

void ensure_audio() {
  Machine& mc = m();
  if (mc.audio_open) return;
  mc.audio_open = true;  // a missing device leaves the speaker silent; no retrying on every tone
  sdl_audio::open();
}

void close_audio() {
  Machine& mc = m();
  if (!mc.audio_open) return;
  sdl_audio::close();
  mc.audio_open = false;
}

// ---- keyboard ---------------------------------------------------------------

void deliver(std::uint8_t byte) {
  Machine& mc = m();
  if (mc.handler == platform_own_keyboard_handler) return;  // nobody listens
  mc.port = byte;
  mc.handler();
}

void deliver_all(const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) deliver(bytes[i]);
}

void release_held_keys() {
  Machine& mc = m();
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (!mc.held[sc]) continue;
    mc.held[sc] = false;
    const keys::KeyBytes k = keys::key_bytes(sc);
    deliver_all(k.release, k.release_length);
  }
}

void toggle_fullscreen();

void on_key(const SDL_KeyboardEvent& e) {
  Machine& mc = m();
  const int sc = e.keysym.scancode;
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
  if (e.type == SDL_KEYDOWN) {
    const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    if (sc == SDL_SCANCODE_F11 || (enter && (e.keysym.mod & KMOD_ALT) != 0)) {
      mc.swallowed[sc] = true;
      if (!e.repeat) toggle_fullscreen();
      return;
    }
    if (mc.swallowed[sc] && e.repeat) return;  // Alt let go while Enter repeats
    mc.swallowed[sc] = false;
    const keys::KeyBytes k = keys::key_bytes(sc);
    deliver_all(k.make, k.make_length);
    if (k.release_length > 0) mc.held[sc] = true;
  } else {
    if (mc.swallowed[sc]) {
      mc.swallowed[sc] = false;
      return;
    }
    if (!mc.held[sc]) return;  // already released (focus lost) or never pressed here
    mc.held[sc] = false;
    const keys::KeyBytes k = keys::key_bytes(sc);
    deliver_all(k.release, k.release_length);
  }
}

// ---- display ----------------------------------------------------------------

void destroy_textures() {
  Display& d = m().display;
  if (d.frame) SDL_DestroyTexture(d.frame);
  d.frame = nullptr;
  d.scaler = sharp::Scaler{};
}

// The frame's picture for a shown size: the layout's, or, where that is
// larger than the renderer's textures may be, the largest 4:3 size that
// fits in them (the renderer then scales it smoothly the rest of the way).
letterbox::Layout picture_layout(const letterbox::Layout& shown) {
  const Display& d = m().display;
  if (shown.shown.w <= d.max_texture_w && shown.shown.h <= d.max_texture_h) return shown;
  letterbox::Layout l = letterbox::layout_for(std::min(shown.shown.w, d.max_texture_w),
                                              std::min(shown.shown.h, d.max_texture_h));
  l.shown.x = l.shown.y = 0;
  return l;
}

// The texture and the scaler for a picture of l.shown's size (made anew on
// a change of size).
bool frame_texture_for(const letterbox::Layout& l) {
  Display& d = m().display;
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
  SDL_SetTextureBlendMode(d.frame,
                          SDL_BLENDMODE_NONE);  // a copy, not a blend of its alpha (every pixel opaque)
  d.scaler = sharp::make_scaler(l);
  return true;
}

// The largest window the renderer can draw into: no larger than its
// largest texture. (The software renderer's whole-window picture would
// overflow SDL's own size arithmetic at about 23000 x 23000.)
bool too_large(int w, int h) {
  const Display& d = m().display;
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
  m().display.oversized = true;
  return 0;
}

void bring_back_oversized() {
  Display& d = m().display;
  if (!d.oversized) return;
  d.oversized = false;
  int w = 0;
  int h = 0;
  SDL_GetWindowSizeInPixels(d.window, &w, &h);
  if (!too_large(w, h)) return;
  SDL_SetWindowSize(d.window, std::min(w, d.max_texture_w), std::min(h, d.max_texture_h));
  d.redraw = true;
}

void close_frame_log();

// The connection to the display broke: nothing can be shown or closed any
// more. One line and a status of its own.
[[noreturn]] void lost_display() {
  std::fputs("Skylance: the connection to the display was lost\n", stderr);
  close_frame_log();
  std::_Exit(kLostDisplayStatus);
}

void close_display() {
  Machine& mc = m();
  Display& d = mc.display;
  SDL_SetEventFilter(nullptr, nullptr);
  destroy_textures();
  if (d.renderer) SDL_DestroyRenderer(d.renderer);
  if (d.window) SDL_DestroyWindow(d.window);
  x11::forget();  // after the window: X's answers to destroying it come here
  d = Display{};
  mc.held.fill(false);
  mc.swallowed.fill(false);
  if (mc.video_ready) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  mc.video_ready = false;
}

// True where the machine shows no sign of a graphics processor (on Linux:
// no direct-rendering device and no NVIDIA one). "Accelerated" drawing
// would then be OpenGL done by the processor (Mesa's llvmpipe), which costs
// far more time and memory than SDL's own software renderer.
bool no_graphics_processor() {
#ifdef __linux__
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return false;
  std::filesystem::directory_iterator devices("/dev/dri", ec);
  return ec || devices == std::filesystem::directory_iterator{};
#else
  return false;
#endif
}

// True when an OpenGL renderer turns out to be drawn by the processor
// (llvmpipe, softpipe, the old software rasteriser).
bool drawn_by_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const auto* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
    if (std::strstr(name, soft)) return true;
  }
  return false;
}

SDL_Window* create_window() {
  SDL_Window* w = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                   kWindowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w) SDL_SetWindowMinimumSize(w, letterbox::kFrameWidth, letterbox::kFrameWidth * 3 / 4);
  if (w) set_window_icon(w);
  return w;
}

// The picture is enlarged on the processor, so the renderer only copies
// it: a graphics processor does that for free, and without one SDL's
// software renderer is the cheapest (straight into the window's shared
// memory, not through an OpenGL texture). SDL_RENDER_DRIVER chooses for the
// user who wants otherwise.
SDL_Renderer* create_renderer(SDL_Window*& window) {
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool user_chose = chosen && *chosen;
  bool software = !user_chose && no_graphics_processor();
  SDL_Renderer* r = nullptr;
  if (!software) {
    r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (r && !user_chose && drawn_by_processor(r)) {
      // A fresh window, so that the OpenGL libraries are let go again.
      SDL_DestroyRenderer(r);
      r = nullptr;
      SDL_DestroyWindow(window);
      window = create_window();
      if (!window) return nullptr;
      software = true;
    }
  }
  if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!r && software) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return r;
}

bool open_display() {
  Machine& mc = m();
  Display& d = mc.display;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours set the quit request
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");        // the game paces itself
  // The software renderer's window is shown through X's shared memory,
  // not uploaded again through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "Skylance: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  mc.video_ready = true;
  d.window = create_window();
  if (!d.window) {
    std::fprintf(stderr, "Skylance: cannot open the window: %s\n", SDL_GetError());
    close_display();
    return false;
  }
  d.renderer = create_renderer(d.window);
  if (!d.renderer) {
    std::fprintf(stderr, "Skylance: cannot draw in the window: %s\n", SDL_GetError());
    close_display();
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
  if (const char* log = std::getenv("SKYLANCE_FRAME_LOG"); log && *log) {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(d.renderer, &w, &h);
    std::fprintf(stderr, "Skylance: drawing with %s into %dx%d pixels\n", info.name ? info.name : "?", w, h);
  }
  SDL_StopTextInput();  // keys only, no text composition
  return true;
}

void toggle_fullscreen() { m().display.want_fullscreen = !m().display.want_fullscreen; }

// Covers the screen with the window, or gives it back its place. Without a
// window manager able to do it, SDL would wait for one at every switch
// (a tenth of a second) and then believe the window covers the screen
// when it does not; there the game moves and sizes the window itself.
void apply_fullscreen() {
  Display& d = m().display;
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

// Draws the screen buffer into the window (shown by SDL_RenderPresent).
// False when there is nothing new to show (no window, or the picture the
// window already shows).
bool draw_frame() {
  Machine& mc = m();
  Display& d = mc.display;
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
  if (!d.redraw && !mc.palette_changed && out_w == d.shown_out_w && out_h == d.shown_out_h &&
      mc.screen == d.shown_screen) {
    return false;
  }
  d.redraw = false;
  d.shown_out_w = out_w;
  d.shown_out_h = out_h;
  d.shown_screen = mc.screen;
  const letterbox::Layout l = letterbox::layout_for(out_w, out_h, d.max_texture_w, d.max_texture_h);

  if (mc.palette_changed) {
    palette::build_colour_table(mc.palette.data(), mc.colours.data());
    mc.palette_changed = false;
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
    sharp::scale_frame(d.scaler, mc.screen.data(), mc.colours.data(), pixels, pitch);
    SDL_UnlockTexture(d.frame);
  }
  SDL_RenderCopy(d.renderer, d.frame, nullptr, &dst);  // one to one, but where the window outgrows textures
  SDL_RenderFlush(d.renderer);  // draw now, so that only the swap waits for the deadline
  return true;
}

void pump_events() {
  Machine& mc = m();
  if (!mc.video_ready) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        mc.quit = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        on_key(e.key);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held_keys();
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) mc.quit = true;
        mc.display.redraw = true;  // exposed, resized, shown again, ...
        break;
      case SDL_RENDER_TARGETS_RESET:
        mc.display.redraw = true;
        break;
      case SDL_RENDER_DEVICE_RESET:                   // every texture is gone
        if (mc.display.renderer) destroy_textures();  // made again at the next frame
        mc.display.redraw = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace

// ---- platform.h -------------------------------------------------------------

void set_video_mode(int mode) {
  Machine& mc = m();
  if (mode == 0x13) {
    if (mc.display.window) return;
    if (open_display()) {
      ensure_audio();
    } else {
      mc.quit = true;  // nothing to play on: the game ends itself
    }
  } else if (mode == 0x03) {
    release_held_keys();
    close_display();
    close_audio();
    close_frame_log();
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
}

std::uint8_t* screen_buffer() { return m().screen.data(); }

void present() {
  Machine& mc = m();
  apply_fullscreen();
  bring_back_oversized();
  const bool drawn = draw_frame();
  const std::int64_t deadline = mc.pacer.started ? mc.pacer.deadline : now_ticks();
  sleep_until(deadline, false);
  // The rhythm counts from the end of the wait: a driver that holds the
  // swap until the screen's next refresh does not push the deadlines back.
  const std::int64_t woke = now_ticks();
  pacing::frame_shown(mc.pacer, woke);
  if (drawn) SDL_RenderPresent(mc.display.renderer);
  log_presentation(ticks_to_us(woke - deadline));
  mc.waits_asked_us = mc.waits_took_us = 0;
  sdl_audio::presented();
  pump_events();  // the keyboard right before the game's next frame
}

void set_palette(const std::uint8_t rgb[768]) {
  Machine& mc = m();
  for (int i = 0; i < 768; ++i) mc.palette[i] = rgb[i] & 63;
  mc.palette_changed = true;
}

KeyboardHandler install_keyboard_handler(KeyboardHandler handler) {
  Machine& mc = m();
  const KeyboardHandler old = mc.handler;
  mc.handler = handler ? handler : platform_own_keyboard_handler;
  return old;
}

std::uint8_t read_keyboard_port() { return m().port; }

void end_of_interrupt() {}

void speaker_tone(int hz) {
  if (hz <= 18) return;
  ensure_audio();
  sdl_audio::tone(hz);
}

void speaker_off() {
  if (!m().audio_open) return;
  sdl_audio::off();
}

void wait_ms(int ms) {
  if (ms <= 0) return;
  Machine& mc = m();
  sdl_audio::waited(ms);
  const std::int64_t start = now_ticks();
  const std::int64_t deadline = start + us_to_ticks(static_cast<std::int64_t>(ms) * 1000);
  sleep_until(deadline, true);
  mc.waits_asked_us += static_cast<std::int64_t>(ms) * 1000;
  mc.waits_took_us += ticks_to_us(now_ticks() - start);
}

std::uint32_t calendar_seconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

bool quit_requested() {
  Machine& mc = m();
  if (g_quit_signal != 0 || x11::window_gone()) mc.quit = true;
  return mc.quit;
}

}  // namespace platform
