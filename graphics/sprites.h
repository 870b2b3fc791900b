// SPDX-License-Identifier: MIT
// Sprite drawing: transparent copies, clipped objects, plain row copies.
#pragma once

#include <cstdint>

#include "base/dnode.h"

namespace skylance {

// Copies columns x..h and rows y..t (inclusive) of sprite num's pixels sor to
// (a, b) of the page tar, leaving colour 0 out. Pixels that would fall
// outside the page are dropped.
void put_sprite(std::int16_t num, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                const std::uint8_t* sor, std::int16_t a, std::int16_t b, std::uint8_t* tar);

// Draws the object's sprite into page[1], clipped to the screen. A negative
// x or y of the object is set to 0.
void apply_sprite(NODE* objp);

// Copies columns x..h and rows y..t of sor to (a, b) of tar, every pixel;
// both buffers have rows of 320 bytes. No clipping.
void copy_image(const std::uint8_t* sor, std::int16_t x, std::int16_t y, std::int16_t h, std::int16_t t,
                std::uint8_t* tar, std::int16_t a, std::int16_t b);

}  // namespace skylance
