// SPDX-License-Identifier: MIT
#include "game/hooks.h"

#include "game/actors.h"
#include "game/state.h"

namespace skylance {

screen_kind shown_screen;
int game_number;

// The state none counts neither as between games nor as scoring in probe_run.
void reset_shown_screen() {
  shown_screen = screen_kind::none;
  game_number = 0;
}

namespace {
long fail_from = 0;  // 0: allocations never fail on request
long allocations = 0;
node_watch watch{};
void (*sound_watch)(std::int16_t, std::int16_t) = nullptr;
bool seed_fixed = false;
std::uint32_t fixed_seed = 0;
}  // namespace

void set_fail_alloc(long n) {
  fail_from = n;
  allocations = 0;
}

void set_node_watch(node_watch w) { watch = w; }

void set_sound_watch(void (*w)(std::int16_t, std::int16_t)) { sound_watch = w; }

// Nothing is seeded here; the value is handed out by hook::seed when it is next asked for.
void fix_random_seed(std::uint32_t seed) {
  seed_fixed = true;
  fixed_seed = seed;
}

void unfix_random_seed() { seed_fixed = false; }

// The score is filled in on every screen, so a reader must look at scoring before taking it as a
// game's result.
run_probe probe_run() {
  const bool scoring = shown_screen == screen_kind::playing || shown_screen == screen_kind::gameover;
  return {game_number, scoring, score, shown_screen == screen_kind::title,
          shown_screen == screen_kind::gameover};
}

// Compares function addresses one by one. A behaviour added to the game needs a row in this table,
// or it is reported as null.
const char* action_name(ACTIONp action) {
  struct named {
    ACTIONp action;
    const char* name;
  };
  static const named names[] = {
      {play_run, "play_run"},       {kill_play, "kill_play"},   {play_bullet_run, "play_bullet_run"},
      {enemy_run, "enemy_run"},     {kill_enemy, "kill_enemy"}, {enemy_bullet_run, "enemy_bullet_run"},
      {cap_run, "cap_run"},         {king_run, "king_run"},     {kill_king, "kill_king"},
      {kill_object, "kill_object"},
  };
  for (const named& n : names) {
    if (n.action == action) return n.name;
  }
  return nullptr;
}

namespace hook {

// Every call is counted, even when no failure is requested. After set_fail_alloc(3), calls 1 and 2
// pass and the third and later ones are refused.
bool refuse_allocation() {
  ++allocations;
  return fail_from > 0 && allocations >= fail_from;
}

void allocated(NODE* objp) {
  if (watch.allocated) watch.allocated(objp);
}

// free_node calls this before freeing, so the watcher can still read the record.
void released(NODE* objp) {
  if (watch.released) watch.released(objp);
}

void sound(std::int16_t a, std::int16_t b) {
  if (sound_watch) sound_watch(a, b);
}

// The separate flag lets any number, 0 included, serve as a fixed seed.
std::uint32_t seed(std::uint32_t from_clock) { return seed_fixed ? fixed_seed : from_clock; }

}  // namespace hook

}  // namespace skylance
