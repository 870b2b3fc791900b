// SPDX-License-Identifier: MIT
// --check: the object list and the game state, looked at after every
// presentation.
#pragma once

#include <string>

namespace skylance_run {

// Empty when all is well, else a description of the first violation found:
// the list's links (the head's prev is the head itself, every other prev is
// its predecessor, the last next is null), no record listed twice, only
// live records listed, the player never listed; and during play the
// player's energy (0..8; below 0 only for a spent craft that is hit again
// around the end of its explosion), weapon level (1..4) and position on screen, and sw_king 0 or 1.
std::string check_invariants();

}  // namespace skylance_run
