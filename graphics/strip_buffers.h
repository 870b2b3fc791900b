// SPDX-License-Identifier: MIT
// The work buffers of the three ground strips.
#pragma once

#include <cstdint>

#include "assets/sprite_catalogue.h"

namespace skylance {

// Work buffers of the strips 23, 24 and 25, one game long: made at the
// start of every game, each the size of its strip, and released by page_off
// with the pages (graphics/pages.h).
extern std::uint8_t* temp[kStripCount];
void make_strip_buffers();
void release_strip_buffers();

}  // namespace skylance
