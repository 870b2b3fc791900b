// SPDX-License-Identifier: MIT
#include "game/state.h"

#include "assets/font_file.h"
#include "game/hooks.h"
#include "game/objects.h"
#include "graphics/pages.h"
#include "keylib/keylib.h"

namespace skylance {

std::uint32_t score;
std::int16_t bonus;
std::int16_t sw_king;
std::int16_t nbullets;
std::int16_t sw_sound = 1;
std::int16_t sw_bonus1 = 1;
std::int16_t sw_bonus2 = 1;
NODE* play;

void reset_program_state() {
  score = 0;
  bonus = 0;
  sw_king = 0;
  nbullets = 0;
  sw_sound = 1;
  sw_bonus1 = 1;
  sw_bonus2 = 1;
  // Only the pointer is cleared; a craft still allocated must be released before this.
  play = nullptr;
  // Each part of the program puts its own globals back.
  reset_object_list();
  reset_shown_screen();
  reset_keylib();
  reset_pages();
  reset_font_table();
}

}  // namespace skylance
