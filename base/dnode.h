// SPDX-License-Identifier: MIT
// The game-object record. Everything that moves in play is a `dnode`: the
// object list keeps them (game/objects.h), the behaviours move them, and the
// sprite drawing shows them (graphics/sprites.h).
#pragma once

#include <cstdint>

namespace skylance {

struct dnode;
using NODE = dnode;
using ACTION = void(NODE*);
using ACTIONp = ACTION*;

struct dnode {
  dnode* next;        // null for the last object
  dnode* prev;        // the head refers to itself
  std::int16_t x, y;  // top-left corner in screen pixels
  std::int16_t xspeed, yspeed;
  std::int16_t live;   // hit points; the craft's energy
  std::int16_t chong;  // the craft's weapon level, 1 to 4
  std::int16_t c;      // current sprite number
  ACTIONp action;      // the behaviour, run once per frame
};

}  // namespace skylance
