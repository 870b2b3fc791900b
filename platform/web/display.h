// SPDX-License-Identifier: MIT
// The picture in the canvas: the 320x200 frame at 4:3, letterboxed in
// black, enlarged by the window build's sharp scaler (platform/common) to
// the canvas's size in real device pixels, so that it is just as sharp at
// every size and pixel ratio; or, where the page enlarges it on the GPU in
// the same way (WebGL), handed over as the 320x200 frame in colours.
#pragma once

#include <cstdint>

#include "platform/common/letterbox.h"

namespace platform::web::display {

std::uint8_t* screen();
void set_palette(const std::uint8_t rgb[768]);

// The picture to show: its pixels (null where the canvas already shows
// them: a presentation of an unchanged frame draws nothing) and where they
// go.
struct Picture {
  const std::uint32_t* pixels = nullptr;
  letterbox::Rect at;
};

// Brings the picture up to date with the screen and the canvas's size.
Picture prepare();

// The picture is drawn afresh at the next presentation (its marks changed).
void needs_redraw();

// Where the picture lies in the canvas, in device pixels.
const letterbox::Rect& shown();

// A test run can stop at one presentation and keep showing it (at whatever
// size the page takes meanwhile), for screenshots.
[[noreturn]] void hold_forever();

}  // namespace platform::web::display
