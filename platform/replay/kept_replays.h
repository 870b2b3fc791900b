// SPDX-License-Identifier: MIT
// Which replays stay in the replays folder: the last 100 runs, and every
// run whose best score beat all the runs before it (so the best runs are
// never lost to a hundred poor ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace replay {

inline constexpr std::size_t kKeptRuns = 100;

struct kept_run {
  std::string name;
  std::uint32_t best = 0;  // the best final score of its games; 0 for a run cut short
};

// The runs to remove, given every run in the order they were made (oldest
// first). A run stays if it is one of the last `keep_last`, or if its best
// score is higher than that of every run before it.
std::vector<std::string> runs_to_remove(const std::vector<kept_run>& oldest_first,
                                        std::size_t keep_last = kKeptRuns);

// What ranking a kept run takes from its replay's header line.
struct run_header {
  std::string line;        // the header line, with its newline
  std::string data;        // the digest of the data files the run read
  std::uint32_t best = 0;  // the best final score of its games; 0 for none (a run cut short)
};

// The header of the replay read from `in` (a file's start): the header
// line alone, and no more of it than a header can be, since the file may
// be anything of any size. None when it does not open with a replay's
// header.
std::optional<run_header> read_run_header(std::istream& in);

// Whether the game made this name (replay_writer.h): YYYYMMDD-HHMMSS, then
// "-N" (2 to 999) or nothing, then ".replay". Any other file of the folder
// is the player's, never completed, renamed or removed.
bool made_by_the_game(std::string_view name);

// Whether `a` was made before `b`, by their file names (see replay_writer.h).
bool made_before(const std::string& a, const std::string& b);

// The name of the newest replay the game made in `folder`, by made_before;
// none in an empty folder. A part is left out: the run recorded there goes
// on beside this one (or it was completed before this one's part is made).
// Only files that open with a replay's header count, as for the keeping
// rule: links, folders and other files at such names are no runs.
std::optional<std::string> newest_run(const std::string& folder);

// A name the game made split into its stamp (YYYYMMDD-HHMMSS) and the N of
// its "-N" (1 for none).
std::pair<std::string, unsigned> stamp_and_number(const std::string& name);

// Applies the rule to the replays in `folder`. False (with the reason) when
// the folder cannot be read or a replay cannot be removed.
bool trim_replays(const std::string& folder, std::string& error, std::size_t keep_last = kKeptRuns);

}  // namespace replay
