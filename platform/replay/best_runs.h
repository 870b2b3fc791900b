// SPDX-License-Identifier: MIT
// The best runs kept in a folder of replays: the ones recorded with the
// data files here (the same data digest), best score first. The window
// build lists them (`skylance --scores`), watches one by its rank
// (`--replay best`, `--replay 2`) and shows the best of them on the title
// and game-over screens, so that a replay deleted lowers the best and one
// copied in from elsewhere counts only if it was played on the same data.
//
// Only the header line of each file and the end line in its last bytes are
// read, each no longer than a header or an end line can be: the folder may
// hold anything of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace replay {

inline constexpr std::size_t kListedRuns = 10;

struct best_run {
  std::string name;                            // the file's name in its folder
  std::uint32_t score = 0;                     // the best final score of its games
  std::optional<std::uint64_t> presentations;  // none: the run was cut short
};

// The runs in `folder` recorded with data files of digest `data` that
// scored, best score first (the earlier run first among equals), at most
// `count` of them. A folder that cannot be read has none.
std::vector<best_run> best_runs(const std::string& folder, const std::string& data,
                                std::size_t count = kListedRuns);

// The best score of `runs` (0 for none).
std::uint32_t best_score(const std::vector<best_run>& runs);

// "2026-12-20 19:57" from a replay's name (YYYYMMDD-HHMMSS...), or "?".
std::string date_of(const std::string& name);

// "12:05" (minutes and seconds) for a run of `presentations`, "1:02:03"
// past an hour; "cut short" for none.
std::string length_of(const std::optional<std::uint64_t>& presentations);

// The listing of `runs` for the terminal: a line per run (rank, score,
// date, length, file) under a line of column names, or a line that says
// there are none.
std::string listing(const std::vector<best_run>& runs, const std::string& folder);

// The rank a `--replay` argument names: "best" is 1, "N" (1 to 99) is N;
// 0 for anything else (a file's name).
int rank_named(const std::string& argument);

}  // namespace replay
