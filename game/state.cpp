#include "game/state.h"

#include <cstring>

#include "assets/sprite_files.h"
#include "game/hooks.h"
#include "graphics/font.h"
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
  play = nullptr;
  head_node = nullptr;
  next_node = nullptr;
  shown_screen = screen_kind::none;
  game_number = 0;
  std::memset(scan, 0, sizeof scan);
  std::memset(asci, 0, sizeof asci);
  press_key = 0;
  old_func = nullptr;
  for (std::uint8_t*& p : page) p = nullptr;
  std::memset(EF, 0, sizeof EF);
}

}  // namespace skylance
