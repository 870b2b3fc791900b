// SPDX-License-Identifier: MIT
// The three ground strips, scrolled by rotating their own pixels.
#pragma once

#include <cstdint>

#include "assets/sprite_catalogue.h"
#include "graphics/pages.h"
#include "graphics/strip_buffers.h"

namespace skylance {

// Strip i (sprite 23 + i) is drawn whole at x = 0 and y = 199 - height - lift,
// so that the three lie one under the other above the page's last row.
constexpr int kStripLift[kStripCount] = {60, 40, 0};
constexpr int strip_row(int i, int height) { return kLastRow - height - kStripLift[i]; }

// Rotates strip 0 left by 2 pixels, strip 1 by 4 and strip 2 by 8.
void rotate_image();

}  // namespace skylance
