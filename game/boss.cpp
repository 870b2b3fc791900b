// SPDX-License-Identifier: MIT
// The boss craft.
#include "assets/sprite_files.h"
#include "base/int16.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/sound.h"
#include "game/state.h"
#include "graphics/pages.h"

namespace skylance {

// Runs the boss as a chain of behaviours: king_run moves it and fires until live drops below 1,
// then hands the node to kill_king, which steps through the explosion sprites until kill_object
// takes over at the last one.
void make_king() {
  NODE* king = new_node();
  if (king == nullptr) return;
  king->x = kLastColumn;
  king->y = 80;
  king->xspeed = -1;
  king->yspeed = -2;
  king->c = kKingSprite;
  king->action = king_run;
  king->live = 30;
  king->chong = 1;
  ins_node(king);
}

void king_run(NODE* objp) {
  objp->x = i16(objp->x + objp->xspeed);
  objp->y = i16(objp->y + objp->yspeed);
  if (objp->x < 200) objp->xspeed = i16(-objp->xspeed);
  // The speed's sign is tested so that a boss still beyond the right limit, as at its start, is
  // not turned back outward.
  if (objp->x + head[objp->c].sx > kLastColumn && objp->xspeed > 0) objp->xspeed = i16(-objp->xspeed);
  // The bottom limit takes the boss as 40 rows high, whatever its sprite.
  if (objp->y < 0 || objp->y + 40 > kLastRow) objp->yspeed = i16(-objp->yspeed);
  if (collision_detection(objp, play)) {
    make_sound(150, 5);
    play->action = kill_play;
  }
  // The draw gives 0 to 9, so about one frame in ten fires.
  const std::int16_t r = random(10);
  if (r == 1) make_king_bullet(objp);
  if (objp->live < 1) objp->action = kill_king;
}

void make_king_bullet(NODE* node) {
  NODE* shot = new_node();
  if (shot == nullptr) return;
  const std::int16_t s = random(8);
  if (s == 1) {  // the rare shot
    shot->y = i16(node->y + 20);
    shot->xspeed = -18;
    shot->yspeed = 0;
    shot->c = kKingRareShot;
    rising_run(100, 1000, 100);
  } else {
    shot->y = i16(node->y - 5);
    shot->xspeed = -12;
    // The draw gives 0 to 2, so the shot climbs, stays level or sinks by one row a frame.
    shot->yspeed = i16(random(3) - 1);
    shot->c = kKingShot;
    rising_run(150, 350, 100);
  }
  shot->x = node->x;
  shot->live = 1;
  shot->chong = 1;
  shot->action = enemy_bullet_run;
  ins_node(shot);
}

void kill_king(NODE* objp) {
  if (objp->c == kKingSprite) {
    objp->c = kFirstKingBoom;
    score += 500;
    make_sound(700, 20);
    make_cap(objp->x, i16(objp->y - 20));  // sw_king is still 1: the capsule stays where the boss was
  } else {
    // One sprite per call: 35 was set on the first, then come 36, 37 and 38, which ends the boss.
    ++objp->c;
    if (objp->c == kLastKingBoom) {
      objp->action = kill_object;
      sw_king = 0;
    }
  }
}

}  // namespace skylance
