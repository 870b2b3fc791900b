// The three ground strips, scrolled by rotating their own pixels.
#pragma once

#include <cstdint>

#include "assets/sprite_catalogue.h"
#include "graphics/pages.h"

namespace skylance {

// Strip i (sprite 23 + i) is drawn whole at x = 0 and y = 199 - height - lift,
// so that the three lie one under the other above the page's last row.
constexpr int kStripLift[kStripCount] = {60, 40, 0};
constexpr int strip_row(int i, int height) { return kLastRow - height - kStripLift[i]; }

// Work buffers of the strips 23, 24 and 25, one game long: made at the
// start of every game, each the size of its strip, and released by page_off
// with the pages.
extern std::uint8_t* temp[kStripCount];
void make_strip_buffers();
void release_strip_buffers();

// Rotates strip 0 left by 2 pixels, strip 1 by 4 and strip 2 by 8.
void rotate_image();

}  // namespace skylance
