// SPDX-License-Identifier: MIT
#include "platform/replay/best_runs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/shown_text.h"
#include "base/utf8_path.h"
#include "platform/platform.h"
#include "platform/replay/kept_replays.h"
#include "platform/replay/replay_file.h"

namespace replay {

namespace {

namespace fs = std::filesystem;

// The end line lies in the last bytes of a complete replay.
constexpr std::streamoff kEndLineBytes = 64;

// The file's last line, with its newline; empty where it has none.
std::string last_line_of(std::ifstream& in) {
  // A read that ran into the end of a short file leaves the stream failed, and seeking would then
  // do nothing.
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  // A file of 1000 bytes is read from 936, one of 40 bytes from its start.
  const std::streamoff from = std::max<std::streamoff>(0, size - kEndLineBytes);
  in.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  tail.resize(static_cast<std::size_t>(in.gcount()));
  if (tail.empty() || tail.back() != '\n') return {};
  // The search starts before the closing newline, so it finds the one that ends the previous line.
  // Without such a newline in the tail, the line's start is unknown and the result is empty. A
  // tail of one lone newline wraps the position to npos, which searches from the end and yields an
  // empty string too.
  const std::size_t start = tail.rfind('\n', tail.size() - 2);
  return start == std::string::npos ? std::string() : tail.substr(start + 1);
}

// The run of the replay at `path`, if it was recorded with data files of
// digest `data` and scored.
std::optional<best_run> run_of(const fs::path& path, const std::string& data) {
  // Binary mode keeps stream offsets equal to byte counts, which the seek from the end relies on.
  std::ifstream in(path, std::ios::binary);
  const std::optional<run_header> head = read_run_header(in);
  if (!head || head->data != data || head->best == 0) return std::nullopt;
  // The length starts out empty and stays so unless a valid end line is found; length_of then
  // shows the run as cut short.
  best_run run{skylance::utf8_text(path.filename()), head->best, {}};
  // The header and the end line alone parse as a replay without key bytes.
  if (const std::string last = last_line_of(in); last.starts_with("# end")) {
    replay ends;
    replay_error error;
    if (parse_replay(head->line + last, ends, error) && ends.end) run.presentations = ends.end->presentations;
  }
  return run;
}

}  // namespace

std::vector<best_run> best_runs(const std::string& folder, const std::string& data, std::size_t count) {
  std::vector<best_run> runs;
  // With an error code, a folder that cannot be opened gives an empty range instead of an
  // exception, so the list is simply empty.
  std::error_code ec;
  // The folder and the names as UTF-8 (on Windows a plain string would be
  // read in the ANSI code page: a profile folder outside it found nothing).
  for (const fs::directory_entry& entry : fs::directory_iterator(skylance::utf8_path(folder), ec)) {
    const std::string name = skylance::utf8_text(entry.path().filename());
    if (!name.ends_with(".replay") || !entry.is_regular_file(ec)) continue;
    if (std::optional<best_run> run = run_of(entry.path(), data)) runs.push_back(std::move(*run));
  }
  std::sort(runs.begin(), runs.end(), [](const best_run& a, const best_run& b) {
    // Highest score first. Equal scores follow made_before, and where that puts neither first, the
    // plain name order decides, so the listing does not depend on the order in which the folder is
    // read.
    if (a.score != b.score) return a.score > b.score;
    return made_before(a.name, b.name) || (!made_before(b.name, a.name) && a.name < b.name);
  });
  // Cut after sorting, so the runs dropped are the lowest ranked.
  if (runs.size() > count) runs.resize(count);
  return runs;
}

// Looks at every run, so the list need not be sorted; an empty list gives 0.
std::uint32_t best_score(const std::vector<best_run>& runs) {
  std::uint32_t best = 0;
  for (const best_run& run : runs) best = std::max(best, run.score);
  return best;
}

std::string date_of(const std::string& name) {
  // YYYYMMDD-HHMMSS
  if (name.size() < 15 || name[8] != '-') return "?";
  // The seconds must be digits too, although the result leaves them out. Text after the first 15
  // characters is not looked at.
  for (int i = 0; i < 15; ++i) {
    if (i != 8 && (name[i] < '0' || name[i] > '9')) return "?";
  }
  return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2) + " " + name.substr(9, 2) +
         ":" + name.substr(11, 2);
}

std::string length_of(const std::optional<std::uint64_t>& presentations) {
  if (!presentations) return "cut short";
  // Part seconds are dropped: at 30 presentations a second, 2699 give 89 s, shown as 1:29, and
  // 108000 give 3600 s, shown as 1:00:00.
  const std::uint64_t seconds = *presentations / platform::kFrameRate;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

std::string listing(const std::vector<best_run>& runs, const std::string& folder) {
  if (runs.empty()) return "No runs with a score are kept in " + skylance::shown_text(folder) + " yet.\n";
  std::string out = "rank       score  date                 length  file\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Holds just the columns of limited width; the file name, which can be of any length, is
    // appended to the string outside this buffer.
    char line[96];
    std::snprintf(line, sizeof line, "%4zu  %10lu  %-16s  %9s  ", i + 1,
                  static_cast<unsigned long>(runs[i].score), date_of(runs[i].name).c_str(),
                  length_of(runs[i].presentations).c_str());
    out += line + skylance::shown_text(runs[i].name) + "\n";
  }
  out += "(in " + skylance::shown_text(folder) + ")\n";
  return out;
}

// Gives the rank asked for, or 0 for text that names none; "0" and "00" come out as 0 as well. Two
// characters at most keep the result within 99. For "12", n goes from 0 to 1 to 12, and "07" gives
// 7.
int rank_named(const std::string& argument) {
  if (argument == "best") return 1;
  if (argument.empty() || argument.size() > 2) return 0;
  int n = 0;
  for (const char ch : argument) {
    if (ch < '0' || ch > '9') return 0;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace replay
