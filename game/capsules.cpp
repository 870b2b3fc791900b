// SPDX-License-Identifier: MIT
// Energy and weapon capsules.
#include "assets/sprite_catalogue.h"
#include "base/int16.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/sound.h"
#include "game/state.h"
#include "graphics/pages.h"

namespace skylance {

// Capsules come from a rare draw or from the boss's destruction; cap_run then moves them left
// until the craft touches them or they pass column 0.
void make_random_cap() {
  const std::int16_t r = random(600);
  if (r == 1) make_cap(0, 100);
}

void make_cap(std::int16_t x, std::int16_t y) {
  NODE* cap = new_node();
  if (cap == nullptr) return;
  // The caller's position counts only while sw_king is 1; otherwise the capsule starts at
  // kLastColumn, in a row from 10 to 159.
  if (sw_king == 1) {
    cap->x = x;
    cap->y = y;
  } else {
    cap->x = kLastColumn;
    cap->y = i16(random(150) + 10);
  }
  const std::int16_t k = random(2);
  cap->xspeed = -2;
  cap->yspeed = 0;
  cap->live = 1;
  cap->c = k == 0 ? kEnergyCapsule : kWeaponCapsule;
  cap->action = cap_run;
  cap->chong = 1;
  ins_node(cap);
}

void cap_run(NODE* objp) {
  objp->x = i16(objp->x + objp->xspeed);
  objp->y = i16(objp->y + objp->yspeed);
  if (collision_detection(objp, play)) {  // picked up before the edge test
    make_sound(300, 10);
    score += 100;
    if (objp->c == kEnergyCapsule) {
      play->live = 8;
    } else if (play->chong < 4) {
      ++play->chong;
    }
    kill_object(objp);
    // Without this return, a capsule picked up at x below 0 would reach kill_object twice.
    return;
  }
  if (objp->x < 0) kill_object(objp);
}

}  // namespace skylance
