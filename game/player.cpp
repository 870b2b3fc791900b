// SPDX-License-Identifier: MIT
// The player's craft and its shots.
#include "assets/sprite_files.h"
#include "base/int16.h"
#include "base/program_end.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/sound.h"
#include "game/state.h"
#include "graphics/pages.h"
#include "keylib/keylib.h"

namespace skylance {

// Unlike shots and enemies, which are simply skipped when memory runs out, the craft is required
// for play.
void make_play() {
  play = new_node();
  if (play == nullptr) out_of_memory();
  play_start();
}

// Serves both a new record and a respawn, and resets the shot level to 1. The links and nbullets
// are left alone.
void play_start() {
  play->x = 100;
  play->y = 100;
  play->xspeed = 0;
  play->yspeed = 0;
  play->live = 8;
  play->chong = 1;
  play->c = 0;
  play->action = play_run;
}

void play_run(NODE* objp) {
  // At level 3 the count restarts at 0 every frame, so the limit of three shots below does not
  // hold this level back.
  if (objp->chong == 3) nbullets = 0;
  if (objp->live < 1) {  // spent: the next craft takes over on the same record
    --bonus;
    play_start();
  }
  // Starting from 2 spare lives, bonus goes 1, 0, -1, so without awards the third lost craft ends
  // the game through the latch that one_game tests.
  if (bonus < 0) asci[key::escape] = 1;  // no spare life left: the game ends after this frame

  if (scan[key::down]) objp->y = i16(objp->y + 6);
  if (scan[key::up]) objp->y = i16(objp->y - 6);
  if (scan[key::left]) objp->x = i16(objp->x - 6);
  if (scan[key::right]) objp->x = i16(objp->x + 6);

  if (asci[key::space] && nbullets < 3) {
    make_play_bullet();
    ++nbullets;
    // Clearing the latch makes each shot need a new key event.
    asci[key::space] = 0;
  }

  const std::int16_t width = head[objp->c].sx;
  const std::int16_t height = head[objp->c].sy;
  if (objp->x < 0) objp->x = 0;
  // Clamping follows the moves: a craft 30 wide stops at x = 319 - 30 = 289.
  if (objp->x + width > kLastColumn) objp->x = i16(kLastColumn - width);
  if (objp->y < 0) objp->y = 0;
  if (objp->y + height > kLastRow) objp->y = i16(kLastRow - height);
}

// Runs in place of play_run, so the craft neither steers nor fires until the sequence ends.
// Further hits meanwhile cost no energy, since c is already past kFirstBoom.
void kill_play(NODE* objp) {
  if (objp->c < kFirstBoom) {  // the first frame of the hit sequence
    objp->c = kBoomBefore;
    --objp->live;
    // The hit that takes energy from 5 to 4 also costs one shot level, but never below 1.
    if (objp->live == 4 && objp->chong > 1) --objp->chong;
  }
  ++objp->c;
  if (objp->c >= kLastBoom) {
    objp->c = kPlayerSprite;
    objp->action = play_run;
  }
}

void make_play_bullet() {
  NODE* shot = new_node();
  if (shot == nullptr) return;
  shot->x = i16(play->x + head[kPlayerSprite].sx);
  shot->y = i16(play->y + 6);
  switch (play->chong) {
    case 1:
      shot->c = kPlayerShot1;
      shot->xspeed = 8;
      shot->yspeed = 0;
      make_sound(400, 20);
      break;
    case 2:
      shot->c = kPlayerShot2;
      shot->xspeed = 10;
      shot->yspeed = 0;
      rising_run(400, 600, 100);
      break;
    case 3:
      shot->c = kPlayerShot3;
      shot->xspeed = 8;
      // Level 3 shots drift by -1, 0 or 1 row per frame.
      shot->yspeed = i16(random(3) - 1);
      make_sound(200, 10);
      break;
    default:  // level 4
      shot->c = kPlayerShot4;
      shot->xspeed = 15;
      shot->yspeed = 0;
      rising_run(400, 800, 100);
      break;
  }
  shot->live = 1;
  shot->action = play_bullet_run;
  ins_node(shot);
}

void play_bullet_run(NODE* objp) {
  objp->x = i16(objp->x + objp->xspeed);
  objp->y = i16(objp->y + objp->yspeed);
  if (objp->x > kLastColumn) {
    --nbullets;
    kill_object(objp);
    // The record is freed, so nothing may touch objp after this point.
    return;
  }
  for (NODE* node = head_node; node != nullptr; node = next_node) {
    next_node = node->next;
    // The list also holds shots and explosions, so the sprite number must show an enemy or the
    // boss.
    if (collision_detection(objp, node) && (node->c <= kLastEnemyKind || node->c == kKingSprite)) {
      make_sound(1000, 30);
      score += 10;
      // Points are per hit, not per kill: an enemy with live = 3 takes three hits for 30 points,
      // or two hits for 20 at level 4. The target notices live < 1 in its own behaviour.
      node->live = i16(node->live - (play->chong == 4 ? 2 : 1));
      kill_object(objp);
      --nbullets;
      // A shot is spent on the first target found in list order.
      return;
    }
  }
}

}  // namespace skylance
