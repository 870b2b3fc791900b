// The video mode and the page buffers.
//
// Every drawing goes into the work page page[1]. Once per frame page_flip
// copies it to the screen page[0] and refills it from the backdrop page
// page[2], so each frame starts from a clean copy of the backdrop.
#pragma once

#include <cstdint>

namespace skylance {

constexpr int kPageBytes = 64000;

extern std::uint8_t* page[4];

void set_video_mode(std::int16_t x);
void page_on();
void page_off();
void copy_page(std::uint8_t* v, const std::uint8_t* a);
void clear_page(std::int16_t num);
void page_flip();

}  // namespace skylance
