// SPDX-License-Identifier: MIT
#include "platform/replay/session.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/common/fnv1a.h"
#include "platform/platform.h"
#include "platform/replay/player.h"
#include "platform/replay/replay_writer.h"

namespace replay::session {

namespace {

// Keeps the single run the program is in, either being recorded or being played back, and ties it
// to the replay writer or the player. A call to record, record_in_memory or play resets the shared
// state and sets the mode; finish sets it back to off. In between, presented and waiting advance a
// position made of two counts. Recording stamps every incoming byte with that position, and
// playing hands bytes out when the same position comes round again.
enum class mode { off, recording, playing };

struct state {
  mode now = mode::off;
  std::uint64_t presentations = 0;
  // With presentations this gives a byte's place: 57 presentations and 2 waits is the position
  // 57.2.
  std::uint32_t waits = 0;  // since the last presentation
  // recording
  recording rec;
  probe_fn probe = nullptr;
  std::vector<std::uint32_t> scores;
  // playing
  ::replay::player player;
  deliver_fn deliver = nullptr;
  std::FILE* frame_log = nullptr;
  std::string finished_text;                   // the last run recorded in memory, once finished
  std::vector<std::uint32_t> finished_scores;  // the last recorded run's, once finished
};

state& s() {
  static state st;
  return st;
}

// A new run (or none): everything but the frame log, which outlives runs,
// and the text and scores of a finished run, which are handed out after it.
void start_over(state& st) {
  std::FILE* log = st.frame_log;
  std::string text = std::move(st.finished_text);
  std::vector<std::uint32_t> scores = std::move(st.finished_scores);
  // Wipes every field, so whatever must survive has been moved out above.
  st = state{};
  st.frame_log = log;
  st.finished_text = std::move(text);
  st.finished_scores = std::move(scores);
}

void deliver_due() {
  state& st = s();
  if (st.now == mode::playing) ::replay::deliver_due(st.player, st.presentations, st.waits, st.deliver);
}

}  // namespace

// Games count from 1, so game 3 after scores {50} gives {50, 0, score}. Each later call for the
// same game overwrites its entry, which leaves the last value seen.
void keep_score(std::vector<std::uint32_t>& scores, const game_probe& g) {
  if (!g.scoring || g.game <= 0) return;
  scores.resize(std::max<std::size_t>(scores.size(), static_cast<std::size_t>(g.game)), 0);
  scores[static_cast<std::size_t>(g.game) - 1] = g.score;
}

void record(const std::string& folder, std::uint32_t seed, const std::string& data, probe_fn probe,
            std::time_t now) {
  state& st = s();
  start_over(st);
  st.now = mode::recording;
  st.probe = probe;
  start(st.rec, folder, header{program_version(), data, seed, std::nullopt}, now);
}

void record_in_memory(std::uint32_t seed, const std::string& data, probe_fn probe) {
  state& st = s();
  start_over(st);
  st.finished_text.clear();
  st.now = mode::recording;
  st.probe = probe;
  start_in_memory(st.rec, header{program_version(), data, seed, std::nullopt});
}

// The reference points into the shared state: its contents change as the run goes on.
const std::vector<std::uint32_t>& scores() {
  const state& st = s();
  return st.now == mode::off ? st.finished_scores : st.scores;
}

std::string recorded_text() {
  const state& st = s();
  if (st.now == mode::recording && st.rec.in_memory) return text(st.rec);
  return st.finished_text;
}

std::string recorded_so_far() {
  const state& st = s();
  if (st.now == mode::recording && st.rec.in_memory) return text_so_far(st.rec, st.scores);
  return st.finished_text;
}

void play(replay r, deliver_fn deliver) {
  state& st = s();
  start_over(st);
  st.now = mode::playing;
  st.player = make_player(std::move(r));
  st.deliver = deliver;
}

bool playing() { return s().now == mode::playing; }

void byte_delivered(std::uint8_t byte) {
  state& st = s();
  if (st.now == mode::recording) add_byte(st.rec, {st.presentations, byte, st.waits}, st.scores);
}

void presented(const std::uint8_t* screen) {
  state& st = s();
  ++st.presentations;
  if (st.frame_log && screen) {
    const std::uint64_t hash = platform::fnv1a64(screen, platform::kScreenBytes);
    std::fprintf(st.frame_log, "%016llx\n", static_cast<unsigned long long>(hash));
  }
  // Reset before any byte is delivered, so that bytes due right after this picture are matched at
  // wait 0.
  st.waits = 0;
  if (st.now == mode::recording) {
    // Scores are sampled first because the writer may finish the replay in the next call and puts
    // them in its header.
    if (st.probe) keep_score(st.scores, st.probe());
    ::replay::presented(st.rec, st.scores);
  }
  deliver_due();
}

void waiting() {
  ++s().waits;
  deliver_due();
}

// Advances neither count: bytes at position 0 can be delivered before the first picture.
void loaded() { deliver_due(); }

bool quit_due() {
  const state& st = s();
  return st.now == mode::playing && ::replay::quit_due(st.player, st.presentations);
}

void log_frames(std::FILE* log) { s().frame_log = log; }

void finish(bool quit_requested, bool shown) {
  state& st = s();
  // Discarding marks the recording finished, which turns the finish call below into a no-op. The
  // same holds for a replay already ended at its size or length limit.
  if (st.now == mode::recording && !shown) ::replay::discard(st.rec);
  if (st.now == mode::recording) ::replay::finish(st.rec, st.scores, {st.presentations, quit_requested});
  if (st.now == mode::recording && st.rec.in_memory) st.finished_text = text(st.rec);
  // Taken before the reset, since scores() reads this copy once the mode is off.
  st.finished_scores = st.now == mode::recording ? st.scores : std::vector<std::uint32_t>{};
  start_over(st);
}

}  // namespace replay::session
