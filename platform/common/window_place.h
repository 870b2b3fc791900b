// SPDX-License-Identifier: MIT
// Where and how large the window opens: around its saved middle while that
// is on a screen that exists and the size still fits that screen, moved
// as far as it takes to lie on that screen whole, else
// centred at the default size, the largest preset (a whole multiple of
// 320x240) that fits the screen's usable area. Nothing here knows about
// SDL: the window build hands in its screens.
#pragma once

#include <vector>

#include "platform/common/letterbox.h"
#include "platform/common/settings_text.h"

namespace platform::window_place {

inline constexpr int kPresetWidth = 320;
inline constexpr int kPresetHeight = 240;

struct Screen {
  letterbox::Rect bounds;  // the whole screen, in the desktop's coordinates
  letterbox::Rect usable;  // less the panels and docks
};

struct Place {
  int w = kPresetWidth;
  int h = kPresetHeight;
  bool centred = true;  // on the first screen; else at x, y (the frame's corner)
  int x = 0;
  int y = 0;
};

// The largest preset that fits `usable` whole (at least 1, at most 8).
int fitting_scale(const letterbox::Rect& usable);

// The window's size at preset `scale`.
Place preset(int scale);

// The preset the window's size is at or just above (1 for smaller ones).
int scale_of(int w, int h);

// The size the window opens at without --scale: the settings' preset, or
// their size as it is, else the largest preset that fits the main screen.
Place kept_size(const settings::Settings& s, const std::vector<Screen>& screens);

// The corner to keep in the settings `s` (already holding the size to keep)
// for a window at x, y of w by h: the corner a window of the kept size
// has with the same middle, so that the window opens around its middle at
// whatever size it opens at next.
void corner_to_keep(const settings::Settings& s, const std::vector<Screen>& screens, int x, int y, int w,
                    int h, int* keep_x, int* keep_y);

// The place the window opens at, for the settings `s`, `scale_asked` (the
// command line's --scale, 0 without) and the screens (the first the main
// one; none: a default 1280x1024 screen is assumed).
Place opening_place(const settings::Settings& s, int scale_asked, const std::vector<Screen>& screens);

}  // namespace platform::window_place
