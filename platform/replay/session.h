// SPDX-License-Identifier: MIT
// The replay of the run in progress, for the window build: either the run
// is recorded into a folder of replays, every byte the game's keyboard
// handler gets written down at its position, or a replay is played, its
// bytes handed to the handler where they were recorded and the window's own
// keys kept from the game. The web page records the same way into memory
// instead of a folder (`record_in_memory`, `recorded_text`).
//
// The back end tells the session where the run stands: each presentation,
// the start of each wait of more than 0 ms, each byte it hands to the
// handler, and the moment the data files are loaded (before the first
// presentation). Positions follow the runner's key scripts
// (tools/skylance-run/README.md, "Replays").
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/replay/replay_file.h"

namespace replay::session {

// What the session needs to know of the game at a presentation.
struct game_probe {
  int game = 0;          // the game's number, from 1
  bool scoring = false;  // in play or on the game-over screen: `score` is the game's
  std::uint32_t score = 0;
  bool title = false;      // the title picture is shown
  bool game_over = false;  // the game-over screen is shown
};
using probe_fn = game_probe (*)();

// A probe_fn from the game's own probe (any function that returns `game`,
// `scoring`, `score`, `title` and `game_over`): the entry names it, this
// side needs none of the game's headers.
template <auto probe>
game_probe probe_of() {
  const auto g = probe();
  return {g.game, g.scoring, g.score, g.title, g.game_over};
}

// Keeps the score `g` shows in `scores`, one a game, grown to hold its game.
void keep_score(std::vector<std::uint32_t>& scores, const game_probe& g);

// Hands one byte to the game's keyboard handler.
using deliver_fn = void (*)(std::uint8_t byte);

// Records this run into `folder` (replay_writer.h): the seed the game takes,
// the digest of its data files (data_digest), and `probe` for the final
// scores.
void record(const std::string& folder, std::uint32_t seed, const std::string& data, probe_fn probe,
            std::time_t now);

// Records this run in memory (the web page), as `record` does into a folder.
void record_in_memory(std::uint32_t seed, const std::string& data, probe_fn probe);

// The scores of the games of the run being recorded so far, one a game (as
// keep_score keeps them, up to the last presentation), and once it has
// finished, its final ones; none while a replay is played. The one place a
// run's scores are kept: its replay's header, the score marks and the
// page's kept runs all take them from here.
const std::vector<std::uint32_t>& scores();

// The run recorded in memory: its replay so far (header without scores,
// the bytes), or the whole replay once the run has finished. Empty when
// nothing was recorded in memory.
std::string recorded_text();

// The run recorded in memory so far with the scores of its games in its
// header (replay_writer.h, text_so_far); empty as recorded_text is.
std::string recorded_so_far();

// Plays `r` instead of the keyboard: its bytes go to `deliver`.
void play(replay r, deliver_fn deliver);

bool playing();

// ---- the back end's hooks -------------------------------------------------

void byte_delivered(std::uint8_t byte);      // a byte of the real keyboard reached the handler
void presented(const std::uint8_t* screen);  // a presentation was made (before the keyboard is served)
void waiting();                              // a wait of more than 0 ms begins
void loaded();                               // the data files are loaded: the title is about to be tested
// While playing: the recorded run was ended from outside at this point.
bool quit_due();

// Writes each presented frame's 64-bit FNV-1a hash of its 64000 bytes, one
// a line as 16 hex digits (the runner's trace calls it "frame"), for tests
// that hold a run against its replay. Null: none.
void log_frames(std::FILE* log);

// The run is over: the replay is completed (recording) or let go. A run
// that presented nothing because it had no display is not kept.
void finish(bool quit_requested, bool shown = true);

}  // namespace replay::session
