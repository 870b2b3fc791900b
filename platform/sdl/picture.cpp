// SPDX-License-Identifier: MIT
#include "platform/sdl/picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "base/say.h"
#include "platform/common/palette_table.h"
#include "platform/common/sharp_scaler.h"
#include "platform/platform.h"
#include "platform/sdl/window_system.h"

namespace platform::picture {
namespace {

struct Picture {
  // The frame in colours at the shown size, enlarged on the processor, so
  // that the renderer only copies it into the window.
  SDL_Texture* frame = nullptr;
  sharp::Scaler scaler;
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

Picture& pic() {
  static Picture p;
  return p;
}

Colours& colours() {
  static Colours c;
  return c;
}

void destroy_textures() {
  Picture& p = pic();
  if (p.frame) SDL_DestroyTexture(p.frame);
  p.frame = nullptr;
  p.scaler = sharp::Scaler{};
}

// The frame's picture for a shown size: the layout's, or, where that is
// larger than the renderer's textures may be, the largest 4:3 size that
// fits in them (the renderer then scales it smoothly the rest of the way).
letterbox::Layout picture_layout(const Target& t, const letterbox::Layout& shown) {
  if (shown.shown.w <= t.max_texture_w && shown.shown.h <= t.max_texture_h) return shown;
  letterbox::Layout l = letterbox::layout_for(std::min(shown.shown.w, t.max_texture_w),
                                              std::min(shown.shown.h, t.max_texture_h));
  l.shown.x = l.shown.y = 0;
  return l;
}

// The texture and the scaler for a picture of l.shown's size (made anew on
// a change of size).
bool frame_texture_for(const Target& t, const letterbox::Layout& l) {
  Picture& p = pic();
  if (p.frame && p.scaler.width == l.shown.w && p.scaler.height == l.shown.h) return true;
  destroy_textures();
  // The colours are 0xFFRRGGBB: the same bytes as the window's XRGB where
  // it has that format, so that the software renderer copies rows without
  // converting them.
  const Uint32 format = SDL_GetWindowPixelFormat(t.window) == SDL_PIXELFORMAT_RGB888
                            ? SDL_PIXELFORMAT_RGB888
                            : SDL_PIXELFORMAT_ARGB8888;
  p.frame = SDL_CreateTexture(t.renderer, format, SDL_TEXTUREACCESS_STREAMING, l.shown.w, l.shown.h);
  if (!p.frame) {
    skylance::say("cannot make the frame texture: %s", SDL_GetError());
    return false;
  }
  SDL_SetTextureScaleMode(p.frame, SDL_ScaleModeLinear);  // only used where the window outgrows it
  // A copy, not a blend of its alpha (every pixel is opaque).
  SDL_SetTextureBlendMode(p.frame, SDL_BLENDMODE_NONE);
  p.scaler = sharp::make_scaler(l);
  return true;
}

// Each colour at two fifths of its brightness.
std::uint32_t dimmed(std::uint32_t c) {
  const std::uint32_t rb = ((c & 0xFF00FFu) * 102 >> 8) & 0xFF00FFu;
  const std::uint32_t g = ((c & 0x00FF00u) * 102 >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace

void set_palette(const std::uint8_t rgb[768]) {
  Colours& c = colours();
  for (int i = 0; i < 768; ++i) c.palette[i] = rgb[i] & 63;
  c.changed = true;
}

bool draw(const Target& t, const std::uint8_t* frame, bool dim, letterbox::Rect* shown) {
  Picture& p = pic();
  Colours& c = colours();
  if (!t.renderer) return false;
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(t.renderer, &out_w, &out_h) != 0) return false;
  // Only what the window really shows of that: a window manager may have
  // ignored a request that SDL took as done.
  int real_w = 0;
  int real_h = 0;
  if (window_system::real_size(&real_w, &real_h)) {
    out_w = std::min(out_w, real_w);
    out_h = std::min(out_h, real_h);
  }
  // The same picture as last time (the title page): the window keeps it.
  if (!p.redraw && !c.changed && dim == p.last_dimmed && out_w == p.last_out_w && out_h == p.last_out_h &&
      std::memcmp(frame, p.last_drawn.data(), kScreenBytes) == 0) {
    return false;
  }
  p.redraw = false;
  p.last_dimmed = dim;
  p.last_out_w = out_w;
  p.last_out_h = out_h;
  if (frame != p.last_drawn.data()) std::memcpy(p.last_drawn.data(), frame, kScreenBytes);
  const letterbox::Layout l = letterbox::layout_for(out_w, out_h, t.max_texture_w, t.max_texture_h);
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
  SDL_SetRenderDrawColor(t.renderer, 0, 0, 0, 255);
  if (bar_count > 0) SDL_RenderFillRects(t.renderer, rects, bar_count);
  if (l.shown.w <= 0 || l.shown.h <= 0) return true;
  const SDL_Rect dst{l.shown.x, l.shown.y, l.shown.w, l.shown.h};
  if (!frame_texture_for(t, picture_layout(t, l))) {
    SDL_RenderFillRect(t.renderer, &dst);
    return true;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(p.frame, nullptr, &pixels, &pitch) == 0) {
    sharp::scale_frame(p.scaler, frame, dim ? c.dimmed.data() : c.table.data(), pixels, pitch);
    SDL_UnlockTexture(p.frame);
  }
  SDL_RenderCopy(t.renderer, p.frame, nullptr, &dst);  // one to one, but where the window outgrows textures
  return true;
}

const std::uint8_t* last_frame() { return pic().last_drawn.data(); }

void needs_redraw() { pic().redraw = true; }

void textures_lost() {
  destroy_textures();
  pic().redraw = true;
}

void forget() {
  destroy_textures();
  pic() = Picture{};
}

}  // namespace platform::picture
