#include "platform/replay/kept_replays.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/utf8_path.h"
#include "platform/replay/replay_file.h"

namespace replay {

namespace {

namespace fs = std::filesystem;
using skylance::utf8_path;
using skylance::utf8_text;

// The best final score of the replay's games, from its header line.
std::uint32_t best_score_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return 0;
  line += "\n";
  replay r;
  replay_error error;
  if (!parse_replay(line, r, error) || !r.head.scores || r.head.scores->empty()) return 0;
  return *std::max_element(r.head.scores->begin(), r.head.scores->end());
}

// A replay's name: its start time, fixed-width, then "-N" for the N-th run
// started within the same second, then ".replay".
std::pair<std::string, unsigned long> order_key(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::size_t dash = stem.rfind('-');
  constexpr std::size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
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

bool made_before(const std::string& a, const std::string& b) { return order_key(a) < order_key(b); }

std::vector<std::string> runs_to_remove(const std::vector<kept_run>& oldest_first, std::size_t keep_last) {
  std::vector<std::string> remove;
  const std::size_t recent_from = oldest_first.size() > keep_last ? oldest_first.size() - keep_last : 0;
  bool any_before = false;
  std::uint32_t best_before = 0;
  for (std::size_t i = 0; i < oldest_first.size(); ++i) {
    const kept_run& run = oldest_first[i];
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
    const std::string name = utf8_text(entry.path().filename());
    if (!name.ends_with(".replay") || !entry.is_regular_file(ec)) continue;
    runs.push_back({name, best_score_of(entry.path())});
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
