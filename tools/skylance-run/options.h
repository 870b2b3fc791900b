// SPDX-License-Identifier: MIT
// The command line of skylance-run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skylance_run {

struct options {
  std::string data_dir;                // empty: the current directory
  std::optional<std::uint32_t> seed;   // none: the clock seeds the game
  std::string keys_file;               // empty: no key script
  std::string replay_file;             // empty: no replay
  std::string record_file;             // empty: the run is not recorded
  std::optional<std::int64_t> frames;  // none: no quit request
  std::string trace_file;              // empty: no trace
  std::string dump_dir;                // empty: no dumps
  std::vector<std::uint64_t> dump_at;  // sorted, no repeats
  bool dump_all = false;
  std::optional<long> fail_alloc;            // the first record allocation that fails
  std::optional<std::uint64_t> monkey;       // seed of the random key presser
  std::optional<std::uint32_t> start_score;  // the score after each game's first frame
  bool check = false;
  bool game_ends = false;  // with --replay: where each game's game-over screen first showed
  bool help = false;
};

// The one-line synopsis, for usage errors, and the whole help text, for
// --help: of a build that writes PNG dumps (`dumps`) or one that does not,
// which names no option it would refuse.
std::string synopsis(bool dumps);
std::string help_text(bool dumps);

// Reads argv[1..argc-1]. On a fault: false, with a one-line description of
// it (no newline) in `error`.
bool parse_options(int argc, const char* const* argv, options& out, std::string& error);

}  // namespace skylance_run
