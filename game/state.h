// SPDX-License-Identifier: MIT
// The game-state globals that the whole game shares.
#pragma once

#include <cstdint>

#include "game/objects.h"

namespace skylance {

extern std::uint32_t score;     // points of the current game
extern std::int16_t bonus;      // spare lives, the craft in play not counted
extern std::int16_t sw_king;    // 1 while a boss is in play
extern std::int16_t nbullets;   // the player's shots counted in flight
extern std::int16_t sw_sound;   // 1: sound on
extern std::int16_t sw_bonus1;  // 1: the award at 5000 points is still to come
extern std::int16_t sw_bonus2;  // 1: the award at 20000 points is still to come
extern NODE* play;              // the player's craft; never listed

// Every global of the game back to its value at program start.
void reset_program_state();

}  // namespace skylance
