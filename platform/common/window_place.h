// SPDX-License-Identifier: MIT
// Where and how large the window opens: the saved place while it is still
// on a screen that exists (its top-left corner, where the title bar is, and
// its middle) and the saved size still fits that screen, else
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

// The place the window opens at, for the settings `s`, `scale_asked` (the
// command line's --scale, 0 without) and the screens (the first the main
// one; none: a default 1280x1024 screen is assumed).
Place opening_place(const settings::Settings& s, int scale_asked, const std::vector<Screen>& screens);

}  // namespace platform::window_place
