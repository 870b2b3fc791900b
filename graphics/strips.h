// The three ground strips, scrolled by rotating their own pixels.
#pragma once

#include <cstdint>

namespace skylance {

// Work buffers of the strips 23, 24 and 25, one game long.
extern std::uint8_t* temp[3];

// Rotates strip 0 left by 2 pixels, strip 1 by 4 and strip 2 by 8.
void rotate_image();

}  // namespace skylance
