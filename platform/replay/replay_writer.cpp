// SPDX-License-Identifier: MIT
#include "platform/replay/replay_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/say.h"
#include "base/utf8_path.h"
#include "platform/common/os.h"
#include "platform/replay/kept_replays.h"

namespace replay {

namespace {

namespace fs = std::filesystem;
using skylance::utf8_path;
using skylance::utf8_text;

constexpr const char* kPartSuffix = ".part";

// "-999" is the last "-N" a replay's name takes (kept_replays.h).
constexpr unsigned kMostRunsInASecond = 999;

// The file a run is written to as it goes, renamed when it ends.
std::string final_path(const recording& rec) { return utf8_text(utf8_path(rec.folder) / rec.name); }

std::string part_path(const recording& rec) { return final_path(rec) + kPartSuffix; }

void give_up(recording& rec, const std::string& why) {
  if (!rec.failed) skylance::say("not recording this run: %s", why.c_str());
  rec.failed = true;
  rec.part.close();
}

// Parts that no running program holds were left by a crash: each becomes a
// replay as it stands (cut short, without scores), unless its replay is
// there already (the run ended between the two steps of finish): then the
// part goes. So does a part without a whole header line (its first write
// failed): there is nothing in it to watch. Only the game's own names are
// completed: a part of the player's (notes.replay.part) is left alone, as
// is a link at a part's name, never followed.
void complete_crashed_parts(const std::string& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(utf8_path(folder), ec)) {
    const std::string name = utf8_text(entry.path().filename());
    if (!name.ends_with(kPartSuffix) ||
        !made_by_the_game(name.substr(0, name.size() - std::strlen(kPartSuffix))) ||
        !fs::is_regular_file(entry.symlink_status(ec)))
      continue;
    const std::string path = utf8_text(entry.path());
    if (platform::os::held_by_another(path)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const bool headed = read_run_header(in).has_value();
    in.close();
    const std::string finished = path.substr(0, path.size() - std::strlen(kPartSuffix));
    if (!headed || !platform::os::rename_unless_there(path, finished)) platform::os::remove_file(path);
  }
}

// The header line of a run being recorded: no scores yet.
std::string unscored_line(const header& head) {
  header unscored = head;
  unscored.scores.reset();
  return header_line(unscored);
}

// The header line with the scores of the run's games.
std::string scored_head(const recording& rec, const std::vector<std::uint32_t>& scores) {
  std::string head = rec.head;
  head.pop_back();  // the newline
  head += " scores";
  for (std::uint32_t s : scores) head.append(" ").append(std::to_string(s));
  return head + "\n";
}

// The whole replay: the header with the scores, the bytes, the end line.
std::string whole_text(const recording& rec, const std::vector<std::uint32_t>& scores, const run_end& end) {
  return scored_head(rec, scores) + rec.body + end_line(end);
}

// The stamp of a run started at `now`: its local date and time,
// YYYYMMDD-HHMMSS. A clock that a stamp cannot hold (before 1970, past the
// year 9999, or a time the system cannot convert) gives the nearest stamp
// there is, and what the clock said in `odd`.
std::string stamp(std::time_t now, std::string& odd) {
  constexpr int kFirstYear = 1970;
  constexpr int kLastYear = 9999;
  const std::optional<std::tm> local = platform::os::local_time(now);
  const long long year = local ? local->tm_year + 1900LL : 0;
  if (!local || year < kFirstYear || year > kLastYear) {
    odd = local ? "the clock says the year is " + std::to_string(year)
                : "the clock's time (" + std::to_string(static_cast<long long>(now)) + " s) has no date here";
    return now < 0 || year < kFirstYear ? "19700101-000000" : "99991231-235959";
  }
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &*local);
  return text;
}

// The run's name: its stamp, after every run the folder holds. A clock set
// back (by hand, by a change of time zone, or the hour that comes twice at
// the end of summer time) would name it before them, and the keeping rule,
// which goes by the names, would take it for the oldest; such a run takes
// the newest run's stamp with the next "-N", and the game says so, once.
// Where no "-N" is left after the newest (a name far ahead, from a clock
// that was), the clock's own stamp serves as it did before.
struct name_plan {
  std::string stamp;   // the clock's
  std::string follow;  // the newest run's, where the run must follow it
  unsigned first = 1;  // the first N to try after `follow`
  std::string odd;     // what the game says of the clock, or nothing
};

name_plan plan_name(const std::string& folder, std::time_t now) {
  name_plan plan;
  plan.stamp = stamp(now, plan.odd);
  if (const std::optional<std::string> newest = newest_run(folder)) {
    const auto [newest_stamp, newest_n] = stamp_and_number(*newest);
    if (plan.stamp < newest_stamp && plan.odd.empty()) {
      plan.odd = "the clock is behind the newest kept run, " + *newest;
    }
    if (plan.stamp <= newest_stamp) {
      plan.follow = newest_stamp;
      plan.first = newest_n + 1;
    }
  }
  return plan;
}

// The finished replay into the folder: NAME.replay in one rename, the part
// removed, the folder trimmed.
void complete_in_folder(recording& rec, const std::string& whole) {
  std::string why;
  if (!platform::os::write_atomically(final_path(rec), whole, why)) {
    presented(rec);  // the part, complete but for its scores, stays
    return give_up(rec, why);
  }
  platform::os::remove_file(part_path(rec));
  rec.part.close();
  if (!trim_replays(rec.folder, why)) give_up(rec, why);
}

// The folder and the run's part file, made at the run's first presentation
// (or its end): a run that never shows anything leaves nothing behind.
void open_part(recording& rec) {
  const std::string& folder = rec.folder;
  if (folder.empty())
    return give_up(rec, std::string(platform::os::no_user_folder()) + " to keep replays in");
  std::error_code ec;
  fs::create_directories(utf8_path(folder), ec);
  if (!fs::is_directory(utf8_path(folder), ec)) return give_up(rec, "cannot make the folder " + folder);
  complete_crashed_parts(folder);
  const name_plan plan = plan_name(folder, rec.started);
  std::string why;
  auto take_first_free = [&](const std::string& base, unsigned first) {
    for (unsigned n = first; n <= kMostRunsInASecond && !rec.part.is_open(); ++n) {
      rec.name = base;
      if (n > 1) rec.name.append("-").append(std::to_string(n));
      rec.name += ".replay";
      if (fs::exists(utf8_path(final_path(rec)), ec)) continue;
      if (rec.part.create_new(part_path(rec), why) == platform::os::held_file::created::failed) return false;
    }
    return true;
  };
  if (!plan.follow.empty() && !take_first_free(plan.follow, plan.first)) return give_up(rec, why);
  if (!rec.part.is_open() && !take_first_free(plan.stamp, 1)) return give_up(rec, why);
  if (!rec.part.is_open()) return give_up(rec, "no free name for a replay in " + folder);
  if (!plan.odd.empty())
    skylance::say("%s: this run's replay is named %s", plan.odd.c_str(), rec.name.c_str());
  if (!rec.part.write_all(rec.head.data(), rec.head.size(), why)) {
    // Not even the header: the part holds nothing to watch.
    give_up(rec, part_path(rec) + ": " + why);
    platform::os::remove_file(part_path(rec));
  }
}

}  // namespace

std::string default_folder() {
  const std::string state = platform::os::state_folder();
  return state.empty() ? state : utf8_text(utf8_path(state) / "replays");
}

void start(recording& rec, const std::string& folder, const header& head, std::time_t now) {
  rec = recording{};
  rec.folder = folder;
  rec.started = now;
  rec.open = open_part;
  rec.complete = complete_in_folder;
  rec.head = unscored_line(head);
}

namespace {

// A run recorded in a folder makes it, and its part file, once; one in
// memory makes nothing.
void open_once(recording& rec) {
  if (rec.opened || rec.open == nullptr) return;
  rec.opened = true;
  rec.open(rec);
}

}  // namespace

void start_in_memory(recording& rec, const header& head) {
  rec = recording{};
  rec.in_memory = true;
  rec.head = unscored_line(head);
}

namespace {

// Whether a line of `more` bytes still leaves the replay, once finished,
// within what a reader takes: room for the scores of the games so far and
// of two more (each at most 10 digits and a space) and for the longest end
// line. The header stays within what a reader of headers takes, too.
bool room_for(const recording& rec, std::size_t more, const std::vector<std::uint32_t>& scores) {
  constexpr std::size_t kScoreBytes = 11;
  constexpr std::size_t kEndLineBytes = 32;  // "# end N quit\n", N at most kMostPresentations
  const std::size_t header = rec.head.size() + std::strlen(" scores") + kScoreBytes * (scores.size() + 2);
  return header < kMaxHeaderBytes && header + rec.body.size() + more + kEndLineBytes <= rec.limit;
}

}  // namespace

void add_byte(recording& rec, const KeyEvent& event, const std::vector<std::uint32_t>& scores) {
  if (rec.finished) return;
  const std::string line = event_line(event);
  if (!room_for(rec, line.size(), scores)) {
    skylance::say(
        "this run's replay holds all a replay may (%llu MiB): it ends here, the game goes on unrecorded",
        static_cast<unsigned long long>(rec.limit >> 20));
    return finish(rec, scores, {event.at, true});
  }
  rec.body += line;
}

void presented(recording& rec, const std::vector<std::uint32_t>& scores) {
  if (!rec.finished) open_once(rec);
  if (!rec.finished && ++rec.presentations >= rec.most_presentations) {
    skylance::say(
        "this run is as long as a replay may be (%llu presentations): its replay ends here, the "
        "game goes on unrecorded",
        static_cast<unsigned long long>(rec.most_presentations));
    return finish(rec, scores, {rec.most_presentations, true});
  }
  if (rec.failed || !rec.part.is_open() || rec.written == rec.body.size()) return;
  std::string why;
  if (!rec.part.write_all(rec.body.data() + rec.written, rec.body.size() - rec.written, why)) {
    return give_up(rec, part_path(rec) + ": " + why);
  }
  rec.written = rec.body.size();
}

void discard(recording& rec) {
  if (rec.finished) return;
  rec.finished = true;
  if (!rec.part.is_open()) return;
  platform::os::remove_file(part_path(rec));
  rec.part.close();
}

void finish(recording& rec, const std::vector<std::uint32_t>& scores, const run_end& end) {
  if (rec.finished) return;
  // A run that ended before its first picture (a data file missing) has
  // nothing to watch: no replay.
  if (end.presentations == 0 && !rec.in_memory) return discard(rec);
  open_once(rec);
  rec.finished = true;
  if (rec.in_memory) {
    rec.whole = whole_text(rec, scores, end);
    return;
  }
  if (rec.failed || !rec.part.is_open() || !rec.complete) return;
  rec.complete(rec, whole_text(rec, scores, end));
}

std::string text(const recording& rec) {
  if (!rec.whole.empty()) return rec.whole;
  return rec.head + rec.body;
}

std::string text_so_far(const recording& rec, const std::vector<std::uint32_t>& scores) {
  if (!rec.whole.empty()) return rec.whole;
  return scored_head(rec, scores) + rec.body;
}

}  // namespace replay
