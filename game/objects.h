// Game objects and the object list.
//
// Everything that moves in play is a `dnode`. The player's craft is held by
// `play`; every other object lives in one doubly linked list that starts at
// `head_node`. A new object goes right after the head, so the list reads:
// the head, then the others from the newest to the oldest.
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

// The game's arithmetic is 16-bit signed: a sum or product formed in int
// is brought back to 16 bits, wrapping as it would there.
inline std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

// A field that no creating function has set holds this value (the player's
// shots leave `chong` alone); nothing in the game reads such a field.
constexpr std::int16_t kUnsetField = INT16_MIN;

extern NODE* head_node;
extern NODE* next_node;  // saved successor of the walks inside behaviours

// The one allocation function of game-object records: a fresh record with
// null links, every field kUnsetField and no action, or null when no memory
// is left (or when a test has asked for allocation failures).
NODE* new_node();

void ins_node(NODE* objp);
void kill_object(NODE* objp);
int collision_detection(const NODE* objp1, const NODE* objp2);

// Releases a record that is not listed (the player's craft).
void free_node(NODE* objp);

// Allocation failures on request: the n-th and every later allocation of a
// record fails, counted from 1 since the last call (0: never fail).
void set_fail_alloc(long n);

// Watchers of records, for tools that follow objects through a run.
struct node_watch {
  void (*allocated)(NODE*);
  void (*released)(NODE*);
};
void set_node_watch(node_watch watch);

}  // namespace skylance
