// SPDX-License-Identifier: MIT
// Everything that tools and tests can reach inside the game, and the few
// places where the game lets them look. None of it is a rule of the game:
// without a tool attached every hook is idle and the game plays as it
// would without them.
#pragma once

#include <cstdint>

#include "base/dnode.h"

namespace skylance {

// ---- for tools and tests ------------------------------------------------------

// Allocation failures on request: the n-th and every later allocation of a
// game-object record fails, counted from 1 since the last call (0: never).
void set_fail_alloc(long n);

// Watchers of game-object records, for tools that follow objects through a
// run (either may be null).
struct node_watch {
  void (*allocated)(NODE*);
  void (*released)(NODE*);
};
void set_node_watch(node_watch watch);

// A watcher of every make_sound call, for tools that record a run.
void set_sound_watch(void (*watch)(std::int16_t a, std::int16_t b));

// Seeds the chance generator with a chosen value now.
void seed_random(std::uint32_t seed);

// From now on randomize() seeds with this value instead of the clock (a
// repeatable run); unfix_random_seed() goes back to the clock.
void fix_random_seed(std::uint32_t seed);
void unfix_random_seed();

// Which loop of the flow is presenting, and the number of the game (from 1).
enum class screen_kind { none, title, playing, gameover };
extern screen_kind shown_screen;

// The title or the game-over page is up (no game is being played).
inline bool between_games() {
  return shown_screen == screen_kind::title || shown_screen == screen_kind::gameover;
}
extern int game_number;
void reset_shown_screen();  // no screen shown, no game played, as at program start

// How the run stands at a presentation, for a recorder of the run that
// keeps each game's final score.
struct run_probe {
  int game = 0;          // the game's number, from 1
  bool scoring = false;  // in play or on the game-over screen: `score` is the game's
  std::uint32_t score = 0;
  bool title = false;      // the title picture is shown
  bool game_over = false;  // the game-over screen is shown
};
run_probe probe_run();

// The name of a behaviour ("play_run", "kill_object", ...), or null for one
// that is not the game's.
const char* action_name(ACTIONp action);

// ---- where the game lets them look ------------------------------------------

namespace hook {

// True when a tool has asked for this allocation of a record to fail.
bool refuse_allocation();

// A record was allocated, or is about to be released.
void allocated(NODE* objp);
void released(NODE* objp);

// make_sound(a, b) was called.
void sound(std::int16_t a, std::int16_t b);

// The seed for randomize(): the clock's, unless a tool has fixed one.
std::uint32_t seed(std::uint32_t from_clock);

}  // namespace hook

}  // namespace skylance
