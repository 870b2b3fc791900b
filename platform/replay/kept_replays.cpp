// SPDX-License-Identifier: MIT
#include "platform/replay/kept_replays.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/utf8_path.h"
#include "platform/replay/replay_file.h"

namespace replay {

namespace {

namespace fs = std::filesystem;
using skylance::utf8_path;
using skylance::utf8_text;

}  // namespace

// Whether the game made this name (replay_writer.h): YYYYMMDD-HHMMSS, then
// "-N" or nothing, then ".replay".
bool made_by_the_game(std::string_view name) {
  auto digits = [&](std::size_t from, std::size_t count) {
    if (from + count > name.size()) return false;
    for (std::size_t i = from; i < from + count; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
  };
  constexpr std::string_view kSuffix = ".replay";
  if (!name.ends_with(kSuffix) || !digits(0, 8) || name.size() < 15 || name[8] != '-' || !digits(9, 6))
    return false;
  // The subtraction cannot wrap: with digits required at 9 to 14 and a dash at 8, the dot of the
  // suffix can stand no earlier than 15.
  const std::string_view rest = name.substr(15, name.size() - 15 - kSuffix.size());
  if (rest.empty()) return true;
  // One to three digits without a leading zero, so "-1" to "-999"; a file named "-0" or "-01" is
  // not taken for the game's and is left alone.
  return rest.size() >= 2 && rest.size() <= 4 && rest[0] == '-' && rest[1] != '0' &&
         digits(16, rest.size() - 1);
}

namespace {

// A replay's name: its start time, fixed-width, then "-N" for the N-th run
// started within the same second, then ".replay".
std::pair<std::string, unsigned long> order_key(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::size_t dash = stem.rfind('-');
  constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
  // The number is compared as a number, so "-10" comes after "-2", which as text it would not. A
  // name without one gets 0 and comes before "-1" of the same second.
  if (stem.size() > kStampLength && dash == kStampLength) {
    unsigned long n = 0;
    for (std::size_t i = dash + 1; i < stem.size(); ++i) {
      if (stem[i] < '0' || stem[i] > '9') return {stem, 0};
      n = n * 10 + static_cast<unsigned long>(stem[i] - '0');
    }
    return {stem.substr(0, dash), n};
  }
  return {stem, 0};
}

}  // namespace

std::optional<run_header> read_run_header(std::istream& in) {
  run_header head{read_header_line(in), {}, 0};
  if (head.line.empty()) return std::nullopt;
  replay r;
  replay_error error;
  if (!parse_replay(head.line, r, error)) return std::nullopt;
  head.data = r.head.data;
  if (r.head.scores && !r.head.scores->empty()) {
    head.best = *std::max_element(r.head.scores->begin(), r.head.scores->end());
  }
  return head;
}

bool made_before(const std::string& a, const std::string& b) { return order_key(a) < order_key(b); }

std::optional<std::string> newest_run(const std::string& folder) {
  std::optional<std::string> newest;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(utf8_path(folder), ec)) {
    const std::string name = utf8_text(entry.path().filename());
    if (!made_by_the_game(name) || !fs::is_regular_file(entry.symlink_status(ec))) continue;
    if (newest && !made_before(*newest, name)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (read_run_header(in)) newest = name;
  }
  return newest;
}

std::pair<std::string, unsigned> stamp_and_number(const std::string& name) {
  const auto [stamp, n] = order_key(name);
  return {stamp, n == 0 ? 1u : static_cast<unsigned>(n)};
}

std::vector<std::string> runs_to_remove(const std::vector<kept_run>& oldest_first, std::size_t keep_last) {
  std::vector<std::string> remove;
  // The test keeps the unsigned subtraction from wrapping when there are fewer runs than are kept:
  // 130 runs with 100 kept give 30, 40 runs give 0.
  const std::size_t recent_from = oldest_first.size() > keep_last ? oldest_first.size() - keep_last : 0;
  bool any_before = false;
  std::uint32_t best_before = 0;
  for (std::size_t i = 0; i < oldest_first.size(); ++i) {
    const kept_run& run = oldest_first[i];
    // Only a strictly higher score is a record. With keep_last 1 and scores 50, 30, 50, 80, 10,
    // the second and third runs go: 50 and 80 are records and 10 is the most recent. A first run
    // with score 0 passes here but is not spared by the next line.
    const bool record = !any_before || run.best > best_before;
    if (i < recent_from && !(record && run.best > 0)) remove.push_back(run.name);
    if (!any_before || run.best > best_before) best_before = run.best;
    any_before = true;
  }
  return remove;
}

bool trim_replays(const std::string& folder, std::string& error, std::size_t keep_last) {
  std::error_code ec;
  std::vector<kept_run> runs;
  for (const fs::directory_entry& entry : fs::directory_iterator(utf8_path(folder), ec)) {
    // Only the game's own runs count, never a file of the player's, a link
    // or anything that does not read as a replay.
    const std::string name = utf8_text(entry.path().filename());
    if (!made_by_the_game(name) || !fs::is_regular_file(entry.symlink_status(ec))) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (const std::optional<run_header> head = read_run_header(in)) {
      runs.push_back({name, head->best});
    } else if (std::error_code size_ec; fs::file_size(entry.path(), size_ec) == 0 && !size_ec) {
      runs.push_back({name, 0});  // an empty file of the game's name holds nothing of anyone's
    }
  }
  if (ec) {
    error = "cannot read " + folder + ": " + ec.message();
    return false;
  }
  std::sort(runs.begin(), runs.end(),
            [](const kept_run& a, const kept_run& b) { return made_before(a.name, b.name); });
  for (const std::string& name : runs_to_remove(runs, keep_last)) {
    if (!fs::remove(utf8_path(folder) / name, ec) && ec) {
      error = "cannot remove " + utf8_text(utf8_path(folder) / name) + ": " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace replay
