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

namespace {

Screen main_of(const std::vector<Screen>& screens) {
  return screens.empty() ? Screen{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}} : screens.front();
}

}  // namespace

Place kept_size(const settings::Settings& s, const std::vector<Screen>& screens) {
  Place p = preset(fitting_scale(main_of(screens).usable));
  if (s.window_scale > 0) {
    p = preset(s.window_scale);
  } else if (s.sized) {
    p.w = s.window_w;
    p.h = s.window_h;
  }
  return p;
}

void corner_to_keep(const settings::Settings& s, const std::vector<Screen>& screens, int x, int y, int w,
                    int h, int* keep_x, int* keep_y) {
  const Place kept = kept_size(s, screens);
  *keep_x = x + w / 2 - kept.w / 2;
  *keep_y = y + h / 2 - kept.h / 2;
}

Place opening_place(const settings::Settings& s, int scale_asked, const std::vector<Screen>& screens) {
  const Place fallback = preset(fitting_scale(main_of(screens).usable));
  Place p = scale_asked > 0 ? preset(scale_asked) : kept_size(s, screens);
  if (s.placed) {
    // The saved corner is the one of a window of the kept size: its middle
    // stays where it was, whatever size the window opens at now, and the
    // window is kept on the screen that middle is on (its title bar too).
    const Place kept = kept_size(s, screens);
    const int middle_x = s.window_x + kept.w / 2;
    const int middle_y = s.window_y + kept.h / 2;
    for (const Screen& screen : screens) {
      if (!contains(screen.bounds, middle_x, middle_y)) continue;
      if (!fits(screen.usable, p.w, p.h)) break;
      const letterbox::Rect& u = screen.usable;
      p.centred = false;
      p.x = std::clamp(middle_x - p.w / 2, u.x, u.x + u.w - p.w);
      p.y = std::clamp(middle_y - p.h / 2, u.y, u.y + u.h - p.h);
      return p;
    }
    return fallback;  // the screen is gone, or the window no longer fits it
  }
  if (!fits(main_of(screens).usable, p.w, p.h)) return fallback;
  return p;
}

}  // namespace platform::window_place
