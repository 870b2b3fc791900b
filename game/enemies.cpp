// SPDX-License-Identifier: MIT
// Enemy craft of nine kinds and their shots.
#include "assets/sprite_files.h"
#include "base/int16.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/sound.h"
#include "game/state.h"
#include "graphics/pages.h"

namespace skylance {

namespace {
// Kinds that turn around in enemy_run; the others fly straight on and leave at the left edge.
bool turns_back(std::int16_t kind) { return kind == 1 || kind == 3 || kind == 7 || kind == 8 || kind == 9; }

// Off the screen: past the left edge, beyond x = 320, below the bottom, or
// wholly above the top.
bool has_left_screen(const NODE* objp) {
  return objp->x < 0 || objp->x > kLastColumn + 1 || objp->y > kLastRow || objp->y + head[objp->c].sy < 0;
}
}  // namespace

void make_random_enemy() {
  // One draw per frame: about 1 chance in 20 of a new craft, halved to 1 in 40 while a boss is in
  // play.
  const std::int16_t n = sw_king == 1 ? 40 : 20;
  const std::int16_t sw_make = random(n);
  if (sw_make == 1) make_enemy();
}

void make_enemy() {
  NODE* enemy = new_node();
  if (enemy == nullptr) return;
  enemy->x = kLastColumn;
  enemy->y = random(180);
  // The kind doubles as the sprite number, which is why enemy_run and make_enemy_bullet can switch
  // on c.
  enemy->c = i16(random(kLastEnemyKind) + 1);
  enemy->chong = 1;
  switch (enemy->c) {
    case 1:
    case 3:
    case 4:
    case 7:
      enemy->xspeed = -6;
      enemy->live = 1;
      break;
    case 2:
    case 5:
    case 6:
      enemy->xspeed = -4;
      enemy->live = 2;
      break;
    default:  // kinds 8 and 9
      enemy->xspeed = -3;
      enemy->live = 3;
      break;
  }
  // Drift is towards the middle: a craft at y = 120 gets 0 or -1, one at y = 40 gets 0 or 1.
  enemy->yspeed = enemy->y > 90 ? i16(-random(2)) : random(2);
  enemy->action = enemy_run;
  ins_node(enemy);
}

// Changing the action takes effect on the next frame, because activat has already called this one;
// the craft is still drawn once more.
void enemy_run(NODE* objp) {
  objp->x = i16(objp->x + objp->xspeed);
  objp->y = i16(objp->y + objp->yspeed);
  if (turns_back(objp->c) && objp->x < 150 && objp->xspeed < 0) objp->xspeed = i16(-objp->xspeed);
  // The craft may fire only inside this band, with one draw per frame. Kind 1 enters at 319 and
  // moves by -6, so it draws at x = 217, 211 and 205, and again on its way back after turning.
  if (objp->x > 200 && objp->x < 220) {
    const std::int16_t sw = random(objp->c == 8 ? 2 : 4);
    if (sw == 1) make_enemy_bullet(objp);
  }
  if (has_left_screen(objp)) objp->action = kill_object;
  if (objp->live < 1) objp->action = kill_enemy;  // a destroyed enemy always explodes
  if (collision_detection(objp, play)) {
    make_sound(300, 10);
    play->action = kill_play;
    // Ramming costs the enemy a point as well. This follows the live test, so a craft that drops
    // to 0 here starts exploding through its next enemy_run.
    --objp->live;
  }
}

// The sprite number itself is the explosion's clock, one step per frame. Removal waits for the
// following call, so the last frame still gets drawn.
void kill_enemy(NODE* objp) {
  if (objp->c < kFirstBoom) objp->c = kBoomBefore;
  ++objp->c;
  if (objp->c >= kLastBoom) objp->action = kill_object;
}

void make_enemy_bullet(NODE* node) {
  NODE* shot = new_node();
  if (shot == nullptr) return;
  shot->action = enemy_bullet_run;
  const std::int16_t width = head[node->c].sx;
  const std::int16_t height = head[node->c].sy;
  // Centres the shot on the craft: kind 9 at y = 50, if 20 high, would fire from 50 + 10 - 16 =
  // 44.
  shot->y = i16(node->y + height / 2 - (node->c == 9 ? 16 : 5));
  shot->x = i16(node->x + width / 2 - 10);
  shot->live = 1;
  shot->chong = 1;
  shot->yspeed = 0;
  switch (node->c) {
    case 2:
    case 4:
      shot->c = kEnemyShot2;
      shot->xspeed = -8;
      make_sound(400, 5);
      break;
    case 5:
    case 6:
      shot->c = kEnemyShot3;
      shot->xspeed = -6;
      rising_run(100, 300, 50);
      break;
    case 8:
      shot->c = kEnemyShot4;
      shot->xspeed = -6;
      // Gives -1, 0 or 1, so these shots may slant.
      shot->yspeed = i16(random(3) - 1);
      make_sound(150, 5);
      break;
    case 9:
      shot->c = kEnemyShot5;
      shot->xspeed = -10;
      rising_run(300, 600, 100);
      break;
    default:  // kinds 1, 3 and 7
      shot->c = kEnemyShot1;
      shot->xspeed = -10;
      make_sound(700, 5);
      break;
  }
  ins_node(shot);
}

void enemy_bullet_run(NODE* objp) {
  objp->x = i16(objp->x + objp->xspeed);
  objp->y = i16(objp->y + objp->yspeed);
  if (has_left_screen(objp)) objp->action = kill_object;
  if (collision_detection(objp, play)) {
    make_sound(200, 5);
    play->action = kill_play;
    // The list is being walked, so the shot is only marked here and unlinks itself on its next
    // turn.
    objp->action = kill_object;
  }
}

}  // namespace skylance
