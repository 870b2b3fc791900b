// SPDX-License-Identifier: MIT
// Where the 320x200 frame goes in a window of any size.
//
// The frame is shown at the 4:3 shape of the monitors it was made for (its
// pixels 1.2 times taller than wide), as large as the window allows,
// centred, with black bars on the two sides left over. To stay sharp, the
// frame is first enlarged by whole factors (every pixel the same size, no
// blur) into a picture at least as large as the shown one; only that picture
// is then scaled down smoothly to the shown size.
#pragma once

#include "platform/platform.h"

namespace platform::letterbox {

constexpr int kFrameWidth = kScreenWidth;
constexpr int kFrameHeight = kScreenHeight;
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

struct Layout {
  Rect shown;                   // where the frame appears in the window; empty for an empty window
  int factor_x = 1;             // whole enlargement of the frame, across
  int factor_y = 1;             // and down
  int target_w = kFrameWidth;   // size of the enlarged picture:
  int target_h = kFrameHeight;  // kFrameWidth * factor_x by kFrameHeight * factor_y
};

// The layout for a window of width by height real pixels. max_target_w and
// max_target_h cap the enlarged picture (the renderer's largest texture);
// the factors then stay as large as fits, at least 1.
Layout layout_for(int width, int height, int max_target_w = 16384, int max_target_h = 16384);

// The black bars of a window of width by height around l.shown (which lies
// inside it): above, below, left and right, only those that are not empty.
// Together with l.shown they cover the window exactly once. Returns how
// many were written to out.
int bars_for(const Layout& l, int width, int height, Rect out[4]);

// A window size of the right shape for a window of width by height (used
// when leaving fullscreen): the largest 4:3 size that fits in it, but not
// below the frame's own 320x240.
void window_size_for(int& width, int& height);

}  // namespace platform::letterbox
