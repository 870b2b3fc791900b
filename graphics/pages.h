// SPDX-License-Identifier: MIT
// The video mode and the page buffers.
//
// Every drawing goes into the work page page[1]. Once per frame page_flip
// copies it to the screen page[0] and refills it from the backdrop page
// page[2], so each frame starts from a clean copy of the backdrop.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace skylance {

// A page is the screen's size: 320 x 200 pixels of one byte, rows of 320
// bytes, x from 0 (left) to 319, y from 0 (top) to 199.
constexpr int kRowBytes = platform::kScreenWidth;
constexpr int kLastColumn = platform::kScreenWidth - 1;
constexpr int kLastRow = platform::kScreenHeight - 1;
constexpr int kPageBytes = platform::kScreenBytes;

extern std::uint8_t* page[4];

// Every page reference null, as at program start.
void reset_pages();

void set_video_mode(std::int16_t x);
void page_on();
void page_off();
void copy_page(std::uint8_t* v, const std::uint8_t* a);
void clear_page(std::int16_t num);
void page_flip();

}  // namespace skylance
