// SPDX-License-Identifier: MIT
#include "game/objects.h"

#include <cstdlib>

#include "assets/sprite_files.h"
#include "base/int16.h"
#include "game/hooks.h"

namespace skylance {

NODE* head_node;
NODE* next_node;

void reset_object_list() {
  head_node = nullptr;
  next_node = nullptr;
}

NODE* new_node() {
  // Asked before malloc, so a refused request takes no memory and is not reported to the watcher.
  if (hook::refuse_allocation()) return nullptr;
  NODE* objp = static_cast<NODE*>(std::malloc(sizeof(NODE)));
  if (objp == nullptr) return nullptr;
  *objp = NODE{nullptr,     nullptr,     kUnsetField, kUnsetField, kUnsetField,
               kUnsetField, kUnsetField, kUnsetField, kUnsetField, nullptr};
  hook::allocated(objp);
  return objp;
}

void free_node(NODE* objp) {
  // Null is accepted because release_game_objects also runs when there is no craft.
  if (objp == nullptr) return;
  hook::released(objp);
  std::free(objp);
}

// The head's prev points to itself, not to null. With A listed, inserting B and then C gives A, C,
// B.
void ins_node(NODE* objp) {
  if (head_node == nullptr) {
    head_node = objp;
    objp->next = nullptr;
    objp->prev = objp;
    return;
  }
  objp->next = head_node->next;
  if (objp->next != nullptr) objp->next->prev = objp;
  objp->prev = head_node;
  head_node->next = objp;
}

// Unlinks a listed record and frees it, so a walk must save next before calling this.
void kill_object(NODE* objp) {
  if (objp == head_node) {
    if (objp->next == nullptr) {
      head_node = nullptr;
    } else {
      head_node = objp->next;
      // Keeps the rule that the head is its own prev.
      head_node->prev = head_node;
    }
  } else if (objp->next == nullptr) {
    objp->prev->next = nullptr;
  } else {
    objp->next->prev = objp->prev;
    objp->prev->next = objp->next;
  }
  free_node(objp);
}

// Boxes take their size from the current sprite. Touching edges do not count: a box at x = 10, 8
// wide, misses one at x = 18, since 18 < 18 fails.
int collision_detection(const NODE* objp1, const NODE* objp2) {
  const std::int16_t w1 = head[objp1->c].sx, h1 = head[objp1->c].sy;
  const std::int16_t w2 = head[objp2->c].sx, h2 = head[objp2->c].sy;
  // The box sums are formed in 16-bit signed arithmetic, as the game has them.
  return i16(objp2->x + w2) > objp1->x && objp2->x < i16(objp1->x + w1) && i16(objp2->y + h2) > objp1->y &&
                 objp2->y < i16(objp1->y + h1)
             ? 1
             : 0;
}

}  // namespace skylance
