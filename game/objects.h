// SPDX-License-Identifier: MIT
// The object list.
//
// Everything that moves in play is a `dnode` (base/dnode.h). The player's
// craft is held by `play`; every other object lives in one doubly linked
// list that starts at `head_node`. A new object goes right after the head,
// so the list reads: the head, then the others from the newest to the
// oldest.
#pragma once

#include <cstdint>

#include "base/dnode.h"

namespace skylance {

// A field that no creating function has set holds this value (the player's
// shots leave `chong` alone); nothing in the game reads such a field.
constexpr std::int16_t kUnsetField = INT16_MIN;

extern NODE* head_node;
extern NODE* next_node;  // saved successor of the walks inside behaviours

// An empty list, as at program start: `head_node` and `next_node` null.
void reset_object_list();

// The one allocation function of game-object records: a fresh record with
// null links, every field kUnsetField and no action, or null when no memory
// is left (or when a tool has asked for allocation failures).
NODE* new_node();

void ins_node(NODE* objp);
void kill_object(NODE* objp);
int collision_detection(const NODE* objp1, const NODE* objp2);

// Releases a record that is not listed (the player's craft).
void free_node(NODE* objp);

}  // namespace skylance
