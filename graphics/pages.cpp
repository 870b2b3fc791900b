// SPDX-License-Identifier: MIT
#include "graphics/pages.h"

#include <cstdlib>
#include <cstring>

#include "base/program_end.h"
#include "graphics/strip_buffers.h"
#include "platform/platform.h"

namespace skylance {

std::uint8_t* page[4];

void reset_pages() {
  for (std::uint8_t*& p : page) p = nullptr;
}

void set_video_mode(std::int16_t x) { platform::set_video_mode(x); }

void page_on() {
  page[0] = platform::screen_buffer();
  page[1] = static_cast<std::uint8_t*>(std::calloc(kPageBytes, 1));
  page[2] = static_cast<std::uint8_t*>(std::calloc(kPageBytes, 1));
  // The game cannot run without both off-screen pages.
  if (page[1] == nullptr || page[2] == nullptr) out_of_memory();
}

void page_off() {
  std::free(page[1]);
  std::free(page[2]);
  // Cleared, so that the clean-up at the end of the program (which also
  // comes here) can never release them twice.
  page[1] = page[2] = nullptr;
  // The strip buffers share the pages' life of one game.
  release_strip_buffers();
}

void copy_page(std::uint8_t* v, const std::uint8_t* a) { std::memcpy(v, a, kPageBytes); }

void clear_page(std::int16_t num) { std::memset(page[num], 1, kPageBytes); }

void page_flip() {
  copy_page(page[0], page[1]);
  platform::present();
  copy_page(page[1], page[2]);
}

}  // namespace skylance
