// SPDX-License-Identifier: MIT
// The 320x200 frame enlarged to the shown size on the processor, sharply.
//
// The look is that of enlarging the frame by whole factors with no
// filtering (every pixel a block of the same size) and then scaling that
// picture smoothly down to the shown size: almost every pixel of the result
// is a pure palette colour; only where the edge between two pixels of the
// frame falls inside a pixel of the window is that one pixel a blend of the
// two. The work is table-driven: for each column and each row of the shown
// picture, which pixel of the frame it takes and how much of the next one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/common/letterbox.h"

namespace platform::sharp {

// One column (or row) of the shown picture: the frame's pixel `index`, mixed
// with the pixel after it by weight/256 (0: that pixel alone).
struct Tap {
  int index = 0;
  int weight = 0;  // 0..255
};

// The taps of `shown` output pixels for `frame` pixels enlarged `factor`
// times and then scaled smoothly to `shown`.
std::vector<Tap> axis_taps(int frame, int factor, int shown);

struct Scaler {
  int width = 0;  // the shown size
  int height = 0;
  std::vector<Tap> columns;
  std::vector<Tap> rows;
  // The columns as runs: `count` columns of the same tap (a blended
  // column is a run of its own).
  struct Run {
    Tap tap;
    int count = 0;
  };
  std::vector<Run> runs;
  std::vector<std::uint32_t> upper;  // the frame's rows scaled across, kept
  std::vector<std::uint32_t> lower;  // for the blended rows between them
  int upper_row = -1;
  int lower_row = -1;
};

// The scaler for a layout (the shown size and its whole factors).
Scaler make_scaler(const letterbox::Layout& layout);

// a and b mixed: weight/256 of b (0..256), per 8-bit component, rounded;
// the result is opaque.
constexpr std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t g = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

// The frame (320x200 palette indices) in colours at the scaler's size into
// `out`, whose rows are `pitch` bytes apart.
void scale_frame(Scaler& s, const std::uint8_t* frame, const std::uint32_t colours[256], void* out,
                 int pitch);

}  // namespace platform::sharp
