// SPDX-License-Identifier: MIT
#include "platform/web/display.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/common/palette_table.h"
#include "platform/common/sharp_scaler.h"
#include "platform/platform.h"
#include "platform/web/best_runs.h"
#include "platform/web/page.h"

namespace platform::web::display {
namespace {

struct Canvas {
  std::array<std::uint8_t, kScreenBytes> screen{};
  std::array<std::uint8_t, 768> palette{};
  std::array<std::uint32_t, 256> colours{};  // as the canvas's RGBA bytes
  bool palette_changed = true;

  letterbox::Layout layout;
  sharp::Scaler scaler;
  std::vector<std::uint32_t> pixels;
  // Where the shown width is a whole number of times the frame's and
  // nothing is blended across, the 2D canvas is handed the picture only
  // enlarged down (the frame's width) and widens it itself, pixel for pixel:
  // the same picture for a third of the work at 960 wide.
  sharp::Scaler narrow;
  std::vector<std::uint32_t> narrow_pixels;
  int canvas_w = 0;
  int canvas_h = 0;
  std::array<std::uint8_t, kScreenBytes> drawn{};
  bool redraw = true;

  int gpu = -1;  // whether the page enlarges the picture itself (asked once)
  std::array<std::uint32_t, kScreenBytes> frame{};  // the frame in colours, for it
};

Canvas& c() {
  static Canvas canvas;
  return canvas;
}

// The canvas wants RGBA bytes: the colour table with red and blue swapped.
void build_canvas_colours() {
  Canvas& cv = c();
  palette::build_colour_table(cv.palette.data(), cv.colours.data());
  for (std::uint32_t& colour : cv.colours) {
    colour = (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
  }
}

// Whether every column of the shown picture is one of the frame's, each the
// same whole number of times: widening then blends nothing.
bool widened_whole(const sharp::Scaler& s) {
  if (s.width <= 0 || s.width % kScreenWidth != 0) return false;
  const int times = s.width / kScreenWidth;
  for (int x = 0; x < s.width; ++x) {
    const sharp::Tap& t = s.columns[static_cast<std::size_t>(x)];
    if (t.weight != 0 || t.index != x / times) return false;
  }
  return true;
}

}  // namespace

std::uint8_t* screen() { return c().screen.data(); }

void set_palette(const std::uint8_t rgb[768]) {
  Canvas& cv = c();
  for (int i = 0; i < 768; ++i) cv.palette[i] = rgb[i] & 63;
  cv.palette_changed = true;
}

Picture prepare() {
  Canvas& cv = c();
  const int w = page::canvas_width();
  const int h = page::canvas_height();
  if (cv.gpu < 0) cv.gpu = page::gpu_picture() ? 1 : 0;
  if (w != cv.canvas_w || h != cv.canvas_h) {
    cv.canvas_w = w;
    cv.canvas_h = h;
    cv.layout = letterbox::layout_for(w, h);
    cv.scaler = sharp::make_scaler(cv.layout);
    cv.pixels.assign(static_cast<std::size_t>(std::max(cv.layout.shown.w, 0)) *
                         static_cast<std::size_t>(std::max(cv.layout.shown.h, 0)),
                     0);
    cv.narrow = {};
    cv.narrow_pixels.clear();
    if (widened_whole(cv.scaler)) {
      letterbox::Layout down = cv.layout;
      down.shown.w = kScreenWidth;
      down.factor_x = 1;
      cv.narrow = sharp::make_scaler(down);
      cv.narrow_pixels.assign(
          static_cast<std::size_t>(kScreenWidth) * static_cast<std::size_t>(cv.layout.shown.h), 0);
    }
    cv.redraw = true;
  }
  const Picture unchanged{nullptr, cv.layout.shown};
  if (!cv.redraw && !cv.palette_changed && cv.drawn == cv.screen) return unchanged;
  if (cv.palette_changed) build_canvas_colours();
  cv.palette_changed = false;
  cv.redraw = false;
  cv.drawn = cv.screen;
  // The page enlarges the frame itself: it gets the frame in colours (but
  // the picture at its shown size where marks go over it, as they are drawn
  // in screen pixels: on the title and game-over screens, not in play).
  if (cv.gpu == 1 && !best_runs::has_marks()) {
    best_runs::draw(cv.frame.data(), {0, 0, 0, 0});  // no marks: none drawn (the record of them emptied)
    for (std::size_t i = 0; i < cv.frame.size(); ++i) cv.frame[i] = cv.colours[cv.screen[i]];
    page::picture_size(kScreenWidth, kScreenHeight);
    return {cv.frame.data(), cv.layout.shown};
  }
  if (cv.pixels.empty()) return unchanged;
  if (cv.gpu == 0 && !cv.narrow_pixels.empty() && !best_runs::has_marks()) {
    best_runs::draw(cv.narrow_pixels.data(), {0, 0, 0, 0});  // no marks: none drawn
    sharp::scale_frame(cv.narrow, cv.screen.data(), cv.colours.data(), cv.narrow_pixels.data(),
                       kScreenWidth * static_cast<int>(sizeof(std::uint32_t)));
    page::picture_size(kScreenWidth, cv.layout.shown.h);
    return {cv.narrow_pixels.data(), cv.layout.shown};
  }
  page::picture_size(cv.layout.shown.w, cv.layout.shown.h);
  sharp::scale_frame(cv.scaler, cv.screen.data(), cv.colours.data(), cv.pixels.data(),
                     cv.layout.shown.w * static_cast<int>(sizeof(std::uint32_t)));
  best_runs::draw(cv.pixels.data(),
                  {0, 0, cv.layout.shown.w, cv.layout.shown.h});  // over the picture, not the frame
  return {cv.pixels.data(), cv.layout.shown};
}

void needs_redraw() { c().redraw = true; }

const letterbox::Rect& shown() { return c().layout.shown; }

void hold_forever() {
  page::message("", page::message_kind::holding);
  for (;;) {
    const Picture p = prepare();
    page::present(p.pixels, p.at.x, p.at.y, p.at.w, p.at.h);
  }
}

}  // namespace platform::web::display
