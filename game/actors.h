// SPDX-License-Identifier: MIT
// The behaviours of everything in play, and the frame update.
#pragma once

#include "game/objects.h"

namespace skylance {

// The player's craft and its shots.
void make_play();
void play_start();
void play_run(NODE* objp);
void kill_play(NODE* objp);
void make_play_bullet();
void play_bullet_run(NODE* objp);

// Enemy craft and their shots.
void make_random_enemy();
void make_enemy();
void enemy_run(NODE* objp);
void kill_enemy(NODE* objp);
void make_enemy_bullet(NODE* node);
void enemy_bullet_run(NODE* objp);

// Capsules.
void make_random_cap();
void make_cap(std::int16_t x, std::int16_t y);
void cap_run(NODE* objp);

// The boss.
void make_king();
void king_run(NODE* objp);
void make_king_bullet(NODE* node);
void kill_king(NODE* objp);

// One frame of play, drawn into the work page.
void activat();

}  // namespace skylance
