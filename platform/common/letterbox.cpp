// SPDX-License-Identifier: MIT
#include "platform/common/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace platform::letterbox {
namespace {

// Fits the 4:3 picture into a window and works out the bars around it. layout_for does the fitting
// and takes its enlargement factors from factor_for; bars_for reads the finished layout, and
// window_size_for reuses layout_for to shape a window.
int factor_for(int shown, int frame, int max_target) {
  const int wanted = (shown + frame - 1) / frame;  // next whole multiple at or above the shown size
  const int largest = std::max(1, max_target / frame);
  return std::clamp(wanted, 1, largest);
}

}  // namespace

Layout layout_for(int width, int height, int max_target_w, int max_target_h) {
  Layout l;
  if (width <= 0 || height <= 0) return l;
  // The larger 4:3 rectangle that fits, rounded to whole pixels.
  const std::int64_t w64 = width;
  // The products below are taken in 64 bits, since they could overflow an int for very large
  // sizes.
  const std::int64_t h64 = height;
  int w = width;
  int h = height;
  if (w64 * kAspectHeight > h64 * kAspectWidth) {
    // Doubling and adding the divisor's half rounds to nearest. A 1920x1080 window gives w = 8643
    // / 6 = 1440, so x is 240, and factors 5 and 6 make a 1600x1200 target.
    w = static_cast<int>((h64 * kAspectWidth * 2 + kAspectHeight) / (kAspectHeight * 2));  // wider window
  } else {
    h = static_cast<int>((w64 * kAspectHeight * 2 + kAspectWidth) / (kAspectWidth * 2));  // taller window
  }
  w = std::clamp(w, 1, width);
  h = std::clamp(h, 1, height);
  l.shown = Rect{(width - w) / 2, (height - h) / 2, w, h};
  l.factor_x = factor_for(w, kFrameWidth, max_target_w);
  l.factor_y = factor_for(h, kFrameHeight, max_target_h);
  l.target_w = kFrameWidth * l.factor_x;
  l.target_h = kFrameHeight * l.factor_y;
  return l;
}

int bars_for(const Layout& l, int width, int height, Rect out[4]) {
  if (width <= 0 || height <= 0) return 0;
  if (l.shown.w <= 0 || l.shown.h <= 0) {
    out[0] = Rect{0, 0, width, height};
    return 1;
  }
  const Rect& s = l.shown;
  // The side bars span just the picture's height, so the corners belong to the bars above and
  // below and no pixel is filled twice.
  const Rect candidates[4] = {
      {0, 0, width, s.y},                         // above
      {0, s.y + s.h, width, height - s.y - s.h},  // below
      {0, s.y, s.x, s.h},                         // left
      {s.x + s.w, s.y, width - s.x - s.w, s.h},   // right
  };
  int n = 0;
  for (const Rect& r : candidates) {
    if (r.w > 0 && r.h > 0) out[n++] = r;
  }
  return n;
}

void window_size_for(int& width, int& height) {
  const Layout l =
      layout_for(std::max(width, kFrameWidth), std::max(height, kFrameWidth * kAspectHeight / kAspectWidth));
  width = l.shown.w;
  height = l.shown.h;
}

}  // namespace platform::letterbox
