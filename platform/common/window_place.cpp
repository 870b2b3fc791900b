// SPDX-License-Identifier: MIT
#include "platform/common/window_place.h"

#include <algorithm>

namespace platform::window_place {
namespace {

bool contains(const letterbox::Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

bool fits(const letterbox::Rect& usable, int w, int h) { return w <= usable.w && h <= usable.h; }

}  // namespace

int fitting_scale(const letterbox::Rect& usable) {
  const int across = usable.w / kPresetWidth;
  const int down = usable.h / kPresetHeight;
  return std::clamp(std::min(across, down), 1, settings::kLargestScale);
}

Place preset(int scale) {
  const int n = std::clamp(scale, 1, settings::kLargestScale);
  Place p;
  p.w = kPresetWidth * n;
  p.h = kPresetHeight * n;
  return p;
}

int scale_of(int w, int h) { return fitting_scale({0, 0, w, h}); }

Place opening_place(const settings::Settings& s, int scale_asked, const std::vector<Screen>& screens) {
  const Screen main = screens.empty() ? Screen{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}} : screens.front();
  const Place fallback = preset(fitting_scale(main.usable));
  Place p = fallback;
  if (scale_asked > 0) {
    p = preset(scale_asked);
  } else if (s.window_scale > 0) {
    p = preset(s.window_scale);
  } else if (s.sized) {
    p.w = s.window_w;
    p.h = s.window_h;
    letterbox::window_size_for(p.w, p.h);
  }
  if (s.placed) {
    // The corner that holds the title bar and the window's middle must be
    // on one screen, and the window must fit that screen.
    for (const Screen& screen : screens) {
      if (contains(screen.bounds, s.window_x, s.window_y) &&
          contains(screen.bounds, s.window_x + p.w / 2, s.window_y + p.h / 2) &&
          fits(screen.usable, p.w, p.h)) {
        p.centred = false;
        p.x = s.window_x;
        p.y = s.window_y;
        return p;
      }
    }
    return fallback;  // the screen is gone, or the window no longer fits it
  }
  if (!fits(main.usable, p.w, p.h)) return fallback;
  return p;
}

}  // namespace platform::window_place
