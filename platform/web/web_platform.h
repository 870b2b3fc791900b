// What the web machine offers beyond platform.h, for its own main.
#pragma once

#include <cstdint>

#include "platform/replay/session.h"

namespace platform::web {

// A key byte as the game's handler received it, with the number of
// presentations made before it: the page's keys as a key script.
struct KeyLogEntry {
  std::uint64_t presentations;
  std::uint32_t byte;
};

// Reads the page's settings (seed, key script, test pace, held
// presentation, sound recording). False, with a message in the page, for
// a setting that cannot be used.
// A replay setting makes the run that replay: its seed, and its key bytes
// in place of the keyboard's.
bool configure(std::uint32_t* seed, bool* seed_given);

// Records the run (unless a replay plays): `seed` the one the game took,
// `probe` for each game's final score.
void record_run(std::uint32_t seed, replay::session::probe_fn probe);

// The program has ended: the run's replay is complete.
void run_ended();

bool watching();

// Escape is kept from the game while `between_games` says the title or the
// game-over page is up: there the game would latch it and end the next
// game at once. (The game's rule stands; a replay records what the game got.)
void hold_back_escape_when(bool (*between_games)());

}  // namespace platform::web
