// SPDX-License-Identifier: MIT
// Replays: the key script's positions inside a frame, the replay file read
// back (and refused when damaged), skylance-run --replay, the writer that
// records a run as it goes, and the rule of which replays are kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data_fixture.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/replay/best_runs.h"
#include "platform/replay/kept_replays.h"
#include "platform/replay/key_script.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_writer.h"
#include "platform/replay/session.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using replay::KeyEvent;

const std::string kData = SKYLANCE_DATA_DIR;

std::vector<KeyEvent> parse(const std::string& text) {
  std::vector<KeyEvent> events;
  replay::key_script_error error;
  EXPECT_TRUE(replay::parse_key_script(text, events, error)) << error.line << ": " << error.message;
  return events;
}

std::string write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// ---- positions inside a frame ------------------------------------------------

TEST(KeyScriptPositions, RawBytesAndWaitsReadBackAsWritten) {
  const std::vector<KeyEvent> events = parse(
      "0 0xe1\n"
      "3.2 0x39   # during the second wait after 3 presentations\n"
      "3.0 down space\n"
      "4.1 tap enter\n");
  const std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint8_t>> expected = {
      {0, 0, 0xE1}, {3, 2, 0x39}, {3, 0, 0x39}, {4, 1, 0x1C}, {5, 0, 0x9C}};
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(std::make_tuple(events[i].at, events[i].wait, events[i].byte), expected[i]) << "event " << i;
  }
  // Every line the writer makes is read back as the same event.
  for (const KeyEvent& e : events) {
    const std::vector<KeyEvent> again = parse(replay::event_line(e));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(std::make_tuple(again[0].at, again[0].wait, again[0].byte),
              std::make_tuple(e.at, e.wait, e.byte));
  }
}

TEST(KeyScriptPositions, FaultsNameTheirLine) {
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"0 0x1c\n1 0x100\n", 2, "bad byte"},
      {"0 0xzz\n", 1, "bad byte"},
      {"1 enter\n", 1, "expected"},
      {"1. 0x1c\n", 1, "presentation number"},
      {"1.x tap enter\n", 1, "presentation number"},
      {".2 0x1c\n", 1, "presentation number"},
      {"1.99999999999 0x1c\n", 1, "presentation number"},
  };
  for (const auto& [text, line, fragment] : cases) {
    SCOPED_TRACE(text);
    std::vector<KeyEvent> events;
    replay::key_script_error error;
    EXPECT_FALSE(replay::parse_key_script(text, events, error));
    EXPECT_EQ(error.line, line);
    EXPECT_NE(error.message.find(fragment), std::string::npos) << error.message;
  }
}

// Where each byte reached the handler: (presentations made, waits since).
std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint8_t>> seen;
void recording_handler() {
  seen.emplace_back(platform::headless::presentations_made(), platform::headless::waits_since_presentation(),
                    platform::read_keyboard_port());
}

TEST(KeyScriptPositions, TheHeadlessMachineDeliversABytesInTheWaitItNames) {
  namespace headless = platform::headless;
  headless::reset();
  seen.clear();
  headless::set_key_events(parse("0 0x01\n1.2 0x02\n1.1 0x03\n1 0x04\n2.5 0x05\n3 0x06\n"));
  platform::install_keyboard_handler(recording_handler);
  platform::present();   // 1 made
  platform::wait_ms(0);  // no wait at all
  platform::wait_ms(5);
  platform::wait_ms(5);
  platform::present();  // 2 made: its frame has one wait, so 2.5 comes with the next presentation
  platform::wait_ms(5);
  platform::present();
  const std::vector<std::tuple<std::uint64_t, std::uint32_t, std::uint8_t>> expected = {
      {0, 0, 0x01}, {1, 0, 0x04}, {1, 1, 0x03}, {1, 2, 0x02}, {3, 0, 0x05}, {3, 0, 0x06}};
  EXPECT_EQ(seen, expected);
  platform::install_keyboard_handler(nullptr);
  headless::reset();
}

// The rule every player of key bytes follows (the headless machine, the
// window's replays, the web page): walked step by step through a frame's
// waits and presentations.
TEST(KeyScriptPositions, TheDueRuleHandsOverWhatIsDueAtEachStep) {
  std::vector<KeyEvent> events = parse("0 0x01\n1.2 0x02\n1.1 0x03\n1 0x04\n1 0x07\n2.5 0x05\n3 0x06\n");
  replay::sort_by_position(events);
  std::vector<std::uint8_t> order;
  for (const KeyEvent& e : events) order.push_back(e.byte);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{0x01, 0x04, 0x07, 0x03, 0x02, 0x05, 0x06}))
      << "by presentation, then wait; the same position keeps the order of the file";
  struct step {
    std::uint64_t presentations;
    std::uint32_t waits;
    std::size_t until;
  };
  const step steps[] = {{0, 0, 1}, {0, 9, 1}, {1, 0, 3}, {1, 1, 4}, {1, 2, 5}, {1, 7, 5},
                        {2, 0, 5}, {2, 4, 5}, {2, 5, 6}, {3, 0, 7}, {9, 0, 7}};
  std::size_t next = 0;
  for (const step& s : steps) {
    SCOPED_TRACE(std::to_string(s.presentations) + "." + std::to_string(s.waits));
    next = replay::due_until(events, next, s.presentations, s.waits);
    EXPECT_EQ(next, s.until);
  }
  // A frame with fewer waits than an event names: it comes with the next
  // presentation, and everything before it is due too.
  EXPECT_FALSE(replay::is_due({2, 0x05, 5}, 2, 4));
  EXPECT_TRUE(replay::is_due({2, 0x05, 5}, 3, 0));
  EXPECT_EQ(replay::due_until(events, 0, 2, 9), 6u);
}

// ---- the replay file ----------------------------------------------------------

const char* const kHeader = "# Skylance replay version 1.0.0 data 0123456789abcdef seed 40321";

TEST(ReplayFile, ReadsBackWhatTheWriterMakes) {
  replay::header head{"1.0.0", "0123456789abcdef", 40321, std::vector<std::uint32_t>{1230, 0, 560}};
  const std::string text = replay::header_line(head) + replay::event_line({0, 0x1C}) +
                           replay::event_line({1, 0x9C}) + replay::event_line({57, 0xE0, 2}) +
                           replay::end_line({5410, true});
  EXPECT_EQ(text,
            std::string(kHeader) +
                " scores 1230 0 560\n0 0x1c  # enter down\n1 0x9c  # enter up\n57.2 0xe0\n# end 5410 quit\n");
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.line << ": " << error.message;
  EXPECT_EQ(r.head.version, "1.0.0");
  EXPECT_EQ(r.head.data, "0123456789abcdef");
  EXPECT_EQ(r.head.seed, 40321u);
  EXPECT_EQ(r.head.scores, head.scores);
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[2].wait, 2u);
  ASSERT_TRUE(r.end);
  EXPECT_EQ(r.end->presentations, 5410u);
  EXPECT_TRUE(r.end->quit);
  EXPECT_FALSE(r.cut_mid_line);

  // A byte-order mark before it, as key scripts may have.
  ASSERT_TRUE(replay::parse_replay("\xEF\xBB\xBF" + text, r, error)) << error.line << ": " << error.message;
  EXPECT_EQ(r.events.size(), 3u);

  // While a run is recorded: no scores, no end line.
  ASSERT_TRUE(replay::parse_replay(std::string(kHeader) + "\n0 0x1c\n", r, error));
  EXPECT_FALSE(r.head.scores);
  EXPECT_FALSE(r.end);
}

TEST(ReplayFile, DamageIsNamedByItsLine) {
  const std::string h = std::string(kHeader) + "\n";
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"", 1, "empty"},
      {"0 tap enter\n", 1, "not a Skylance replay"},
      {"\x89PNG\r\n", 1, "not a Skylance replay"},
      {"# Skylance repl", 1, "cut short inside its header"},
      {"# Skylance replay version 1.0.0 data 12 seed 4\n", 1, "digest"},
      {"# Skylance replay version 1.0.0 data 0123456789abcdef seed -4\n", 1, "seed"},
      {"# Skylance replay version 1.0.0 data 0123456789abcdef seed 4 scores x\n", 1, "score"},
      {h + "0 0x1c\n3 0x1\x01c\n4 0x9c\n", 3, "bad byte"},
      {h + "0 0x1c\n1 0x9c\n2 0x9c 0x1c 0x1c\n", 4, "expected"},
      {h + "0 0x1c\n# end x\n", 3, "end line"},
      {h + "0 0x1c\n# end 4\n5 0x1c\n", 4, "after the end"},
      // The writer puts bytes down in the order they came.
      {h + "0 0x1c\n61 0x39\n40 0xb9\n", 4, "a position before the one of the key byte above"},
      {h + "3.2 0x1c\n3.1 0x9c\n", 3, "a position before the one of the key byte above"},
      // Nor does any run hand the game a byte after its end.
      {h + "52 0x1c\n300 0x9c\n# end 10 quit\n", 4, "before the key byte at presentation 300"},
  };
  for (const auto& [text, line, fragment] : cases) {
    SCOPED_TRACE(text);
    replay::replay r;
    replay::replay_error error;
    EXPECT_FALSE(replay::parse_replay(text, r, error));
    EXPECT_EQ(error.line, line);
    EXPECT_NE(error.message.find(fragment), std::string::npos) << error.message;
  }
  // A byte in the frame after the last presentation is still the run's.
  replay::replay r;
  replay::replay_error error;
  EXPECT_TRUE(replay::parse_replay(h + "10.2 0x1c\n# end 10 quit\n", r, error)) << error.message;
}

TEST(ReplayFile, ACutLastLineIsLeftOut) {
  const std::string text = std::string(kHeader) + "\n0 0x1c\n1 0x9c\n120 0x0";  // "120 0x01" cut short
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.message;
  EXPECT_TRUE(r.cut_mid_line);
  EXPECT_EQ(r.lines, 3);
  EXPECT_EQ(r.events.size(), 2u);
  EXPECT_FALSE(r.end);
}

TEST(ReplayFile, TheDataDigestTellsDataFilesApart) {
  char pattern[] = "/tmp/skylance-digest-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  for (const std::string& name : replay::data_file_names()) fs::copy_file(fs::path(kData) / name, dir / name);
  const std::string digest = replay::data_digest(dir.string());
  EXPECT_EQ(digest, replay::data_digest(kData));
  EXPECT_EQ(digest.size(), 16u);
  {
    std::fstream f(dir / "play3.spr", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('\x55');
  }
  EXPECT_NE(replay::data_digest(dir.string()), digest);
  fs::remove(dir / "play3.spr");
  const std::string without = replay::data_digest(dir.string());
  EXPECT_NE(without, digest);
  // A FIFO in a data file's place is not opened (that would wait for a writer).
  ASSERT_EQ(mkfifo((dir / "play3.spr").c_str(), 0600), 0);
  EXPECT_EQ(replay::data_digest(dir.string()), without);
  fs::remove_all(dir);
}

// ---- skylance-run --replay ----------------------------------------------------

class RunnerReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/skylance-replay-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fixture::program_result run(const std::vector<std::string>& args) {
    const fixture::program_result r = fixture::run_runner(args, (dir_ / "run").string());
    EXPECT_TRUE(r.ran);
    return r;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A replay of the key script's run of `frames` presentations with seed
  // 11, ended from outside, with the scores the runner printed for it.
  std::string make_replay(const std::string& script, int frames, const std::string& scores) {
    std::string text =
        replay::header_line({replay::program_version(), replay::data_digest(kData), 11, std::nullopt});
    text.pop_back();
    text.append(" scores").append(scores).append("\n");
    for (const KeyEvent& e : parse(script)) text += replay::event_line(e);
    return text + replay::end_line({static_cast<std::uint64_t>(frames), true});
  }

  fs::path dir_;
};

// Each game's score at its last presentation in play or game over, as the
// trace shows it: " S1 S2 ...".
std::string scores_in_trace(const std::string& trace) {
  std::vector<long> scores;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"screen\":\"title\"") != std::string::npos) continue;
    const std::size_t g = line.find("\"game\":");
    const std::size_t s = line.find("\"score\":");
    const auto game = static_cast<std::size_t>(std::stol(line.substr(g + 7)));
    scores.resize(std::max(scores.size(), game));
    scores[game - 1] = std::stol(line.substr(s + 8));
  }
  std::string text;
  for (long v : scores) text.append(" ").append(std::to_string(v));
  return text;
}

// Two games: fire and fly in the first, Escape, Enter for another, a few
// presses in its first frames, then the window closed.
const char* const kScript =
    "0 tap enter\n5 down right\n8 tap space\n20 tap space\n35.1 tap space\n40 up right\n"
    "60 down up\n64 up up\n70 tap escape\n74 tap enter\n80 tap space\n";

TEST_F(RunnerReplay, GivesTheFramesAndScoresOfTheRunItRecords) {
  const fixture::program_result keys =
      run({"--data", kData, "--seed", "11", "--keys", write_file(path("k.txt"), kScript), "--frames", "200",
           "--trace", path("keys.jsonl")});
  ASSERT_EQ(keys.status, 0) << keys.err;
  const std::string scores = scores_in_trace(fixture::read_file(path("keys.jsonl")));
  const std::string replay_file = write_file(path("run.replay"), make_replay(kScript, 200, scores));
  const fixture::program_result r = run({"--data", kData, "--replay", replay_file, "--trace",
                                         path("replay.jsonl"), "--dump", path("png"), "--dump-at", "199"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "scores" + scores + "\n");
  EXPECT_NE(scores, " 0 0") << "the run scores points in both games";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(fixture::read_file(path("replay.jsonl")), fixture::read_file(path("keys.jsonl")));
  EXPECT_TRUE(fs::exists(path("png/000199.png")));

  // Recorded scores that the replay does not reach: a failed check.
  write_file(path("wrong.replay"), make_replay(kScript, 200, scores + " 10"));
  const fixture::program_result wrong = run({"--data", kData, "--replay", path("wrong.replay")});
  EXPECT_EQ(wrong.status, 4);
  EXPECT_NE(wrong.err.find("scores" + scores + " 10 recorded, scores" + scores + " replayed"),
            std::string::npos)
      << wrong.err;
}

TEST_F(RunnerReplay, ACutReplayPlaysUpToWhereItEnds) {
  ASSERT_EQ(run({"--data", kData, "--seed", "11", "--keys", write_file(path("k.txt"), kScript), "--frames",
                 "200", "--trace", path("keys.jsonl")})
                .status,
            0);
  std::istringstream whole(fixture::read_file(path("keys.jsonl")));
  std::vector<std::string> frames;
  for (std::string line; std::getline(whole, line);) frames.push_back(line + "\n");
  const std::string text = make_replay(kScript, 200, " 30 10");
  std::mt19937 random(12);
  for (int i = 0; i < 6; ++i) {
    // Somewhere after the header: a crash in the middle of the run.
    const std::size_t cut = text.find('\n') + 1 + random() % (text.size() - text.find('\n') - 2);
    SCOPED_TRACE("cut at byte " + std::to_string(cut));
    write_file(path("cut.replay"), text.substr(0, cut));
    const fixture::program_result r =
        run({"--data", kData, "--replay", path("cut.replay"), "--trace", path("cut.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("cut.replay:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.rfind("scores", 0), 0u) << r.out;
    // The frames it gives are the first frames of the whole run.
    std::istringstream cut_trace(fixture::read_file(path("cut.jsonl")));
    std::size_t n = 0;
    for (std::string line; std::getline(cut_trace, line); ++n) {
      ASSERT_LT(n, frames.size());
      ASSERT_EQ(line + "\n", frames[n]) << "presentation " << n;
    }
    EXPECT_GT(n, 0u);
  }
}

TEST_F(RunnerReplay, RefusesWhatItCannotReplay) {
  const std::string good = make_replay(kScript, 200, " 30 10");
  std::string other_data = good;
  other_data.replace(other_data.find(" data ") + 6, 16, "0123456789abcdef");
  std::string damaged = good;
  damaged.replace(damaged.find("\n20 ") + 1, 2, "2O");
  auto with_version = [&](const std::string& version) {
    std::string text = other_data;
    text.replace(text.find(" version ") + 9, text.find(" data ") - text.find(" version ") - 9, version);
    return text;
  };
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"empty.replay", "", "empty.replay:1: an empty file, not a replay"},
      {"damaged.replay", damaged, "damaged.replay:8: bad presentation number '2O'"},
      {"other.replay", other_data, "other.replay was recorded by Skylance '1.0.0' with other data files"},
      // A text of the file reaches the terminal quoted, short and printable.
      {"escapes.replay", with_version("\x1b]0;pwned\x07\x1b[2J"),
       "escapes.replay was recorded by Skylance '\\x1b]0;pwned\\x07\\x1b[2J' with other data files"},
      {"long.replay", with_version(std::string(1000, 'v')),
       "long.replay was recorded by Skylance 'vvvvvvvvvvvvvvvvvvvvvvvv...' (1000 bytes) with other data "
       "files"},
      {"big.replay", good + std::string(16 << 20, '#'),
       "cannot read the replay " + path("big.replay") + ": larger than 16 MiB"},
  };
  for (const auto& [name, text, message] : cases) {
    SCOPED_TRACE(name);
    const fixture::program_result r =
        run({"--data", kData, "--replay", write_file(path(name), text), "--trace", path("t.jsonl")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 400u) << "a line, not a file's worth";
    EXPECT_EQ(r.out, "");
  }
  const fixture::program_result both =
      run({"--data", kData, "--replay", path("empty.replay"), "--seed", "3"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--replay brings its own seed"), std::string::npos) << both.err;
}

// One answer each: a refused replay gets its refusal alone, a run that fails
// here its own failure, and the runner and the window read the same bytes
// the same way.
TEST_F(RunnerReplay, GivesOneAnswer) {
  const std::string good = make_replay(kScript, 200, " 30 10");
  std::string other_data = good;
  other_data.replace(other_data.find(" data ") + 6, 16, "0123456789abcdef");
  std::string swapped = good;  // the lines of 40 and 60 the other way round
  const std::size_t at40 = swapped.find("\n40 ") + 1;
  const std::size_t at60 = swapped.find("\n60 ") + 1;
  const std::string line40 = swapped.substr(at40, swapped.find('\n', at40) + 1 - at40);
  swapped.erase(at40, line40.size());
  swapped.insert(swapped.find('\n', at60 - line40.size()) + 1, line40);
  struct test_case {
    const char* what;
    std::string text;
    std::vector<std::string> extra;
    int status;
    std::string message;
  };
  const std::vector<test_case> cases = {
      {"cut short, other data files",
       other_data.substr(0, other_data.find("\n20 ")),
       {},
       2,
       "with other data files"},
      {"out of memory on the way", good, {"--fail-alloc", "1"}, 255, "Out of memory"},
      {"lines out of order", swapped, {}, 2, "a position before the one of the key byte above"},
      {"a byte-order mark", "\xEF\xBB\xBF" + good.substr(0, good.find("\n20 ") + 1), {}, 0, "cut short"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--data", kData, "--replay", write_file(path("one.replay"), c.text)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const fixture::program_result r = run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Out of memory is said on the standard output, with the scores so far.
    const std::string& said = c.status == 255 ? r.out : r.err;
    EXPECT_NE(said.find(c.message), std::string::npos) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 255 ? 0 : 1) << r.err;
  }
}

// A replay states where its run ends: whatever its bytes do, the runner
// stops there and says when the run did not end as recorded; a position
// beyond any run is refused, not waited for.
TEST_F(RunnerReplay, StopsWhereTheReplaySaysItsRunEnds) {
  const std::string head =
      replay::header_line({replay::program_version(), replay::data_digest(kData), 11, std::nullopt});
  std::string scored = head;
  scored.insert(scored.size() - 1, " scores");  // no game played
  std::string many_scores = scored;
  for (int i = 0; i < 100000; ++i) many_scores.insert(many_scores.size() - 1, " 7");
  struct test_case {
    const char* what;
    std::string text;
    int status;
    std::string message;
  };
  const std::vector<test_case> cases = {
      {"no bytes at all, ended by the player", scored + "# end 10\n", 4,
       "10 presentations recorded, 11 replayed"},
      {"a game begun, never ended", scored + "0 0x1c\n1 0x9c\n# end 50\n", 4,
       "does not replay as recorded: scores recorded, scores 0 replayed"},
      {"a byte in a wait that never comes", scored + "5.4294967295 0x1c\n# end 30\n", 4,
       "does not replay as recorded"},
      {"no scores in the header", head + "# end 20\n", 4, "20 presentations recorded, 21 replayed"},
      {"an end beyond any run", scored + "0 0x1c\n# end 999999999999999999\n", 2,
       "far.replay:3: a damaged end line"},
      {"a byte beyond any run, cut short", head + "0 0x1c\n999999999999999999 0x9c\n", 2,
       "far.replay:3: a key byte at presentation 999999999999999999, beyond any run"},
      {"scores of a hundred thousand games", many_scores + "# end 10\n", 4,
       "scores 7 7 7 7 7 7 7 7 7 7 7 7 ... (100000 games) recorded, scores replayed"},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    const fixture::program_result r =
        fixture::run_runner({"--data", kData, "--replay", write_file(path("far.replay"), c.text)},
                            path("run"), std::chrono::seconds(20));
    ASSERT_TRUE(r.ran) << "still running after 20 s";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_LT(r.err.size(), 400u);
  }
}

// ---- which replays are kept -------------------------------------------------------

TEST(KeptReplays, TheLastOnesAndEveryRecordStay) {
  struct test_case {
    const char* what;
    std::vector<std::uint32_t> bests;  // oldest first
    std::size_t keep_last;
    std::vector<int> removed;  // indexes into bests
  };
  const std::vector<test_case> cases = {
      {"fewer runs than the limit", {5, 3, 9}, 3, {}},
      {"the oldest go", {0, 0, 0, 0, 0}, 3, {0, 1}},
      {"a record stays however old", {100, 50, 60, 70, 80}, 2, {1, 2}},
      {"each record in its day stays", {10, 20, 15, 30, 5, 5, 5}, 2, {2, 4}},
      {"a tie beats nothing", {40, 40, 40, 1}, 1, {1, 2}},
      {"runs without points are no records", {0, 0, 7, 0}, 1, {0, 1}},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<replay::kept_run> runs;
    for (std::size_t i = 0; i < c.bests.size(); ++i) runs.push_back({"run" + std::to_string(i), c.bests[i]});
    std::vector<std::string> expected;
    for (int i : c.removed) expected.push_back("run" + std::to_string(i));
    EXPECT_EQ(replay::runs_to_remove(runs, c.keep_last), expected);
  }
  EXPECT_TRUE(replay::made_before("20261220-094701.replay", "20261220-094701-2.replay"));
  EXPECT_TRUE(replay::made_before("20261220-094701-2.replay", "20261220-094701-10.replay"));
  EXPECT_TRUE(replay::made_before("20261220-094701-10.replay", "20261220-094702.replay"));
}

TEST(KeptReplays, TheHeaderGivesTheDataAndTheBestScore) {
  struct test_case {
    const char* what;
    std::string text;
    bool replay;  // opens with a replay's header
    std::uint32_t best;
  };
  const std::string head = std::string(kHeader) + " scores 120 4500 60\n";
  const std::vector<test_case> cases = {
      {"the best of its games", head + "0 0x1c\n# end 5 quit\n", true, 4500},
      {"games without points", std::string(kHeader) + " scores 0 0\n", true, 0},
      {"no scores: cut short while recording", std::string(kHeader) + "\n0 0x1c\n", true, 0},
      {"no replay", "my notes about the boss\n", false, 0},
      {"empty", "", false, 0},
      {"a header line without its end", std::string(kHeader) + " scores 10", false, 0},
      {"a header longer than any", std::string(kHeader) + " scores" + std::string(2 << 20, ' ') + "1\n",
       false, 0},
  };
  for (const test_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    const std::optional<replay::run_header> h = replay::read_run_header(in);
    ASSERT_EQ(h.has_value(), c.replay);
    if (!h) continue;
    EXPECT_EQ(h->best, c.best);
    EXPECT_EQ(h->data, "0123456789abcdef");
    EXPECT_EQ(h->line, c.text.substr(0, c.text.find('\n') + 1));
  }
}

// ---- recording ------------------------------------------------------------------

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/skylance-recording-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir_)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  fs::path dir_;
};

const replay::header kHead{"1.0.0", "0123456789abcdef", 77, std::nullopt};

TEST_F(Recording, WritesAsTheRunGoesAndCompletesAtTheEnd) {
  replay::recording rec;
  replay::start(rec, dir_.string(), kHead, 1766224021);
  replay::add_byte(rec, {0, 0x1C});
  replay::presented(rec);
  replay::add_byte(rec, {1, 0x9C});
  ASSERT_EQ(names().size(), 1u);
  const fs::path part = dir_ / names()[0];
  EXPECT_TRUE(part.string().ends_with(".replay.part"));
  // What a crash now would leave: everything up to the last presentation.
  EXPECT_EQ(fixture::read_file(part.string()),
            "# Skylance replay version 1.0.0 data 0123456789abcdef seed 77\n0 0x1c  # enter down\n");
  replay::presented(rec);
  replay::finish(rec, {120, 30}, {2, false});
  ASSERT_EQ(names().size(), 1u);
  const std::string done = names()[0];
  EXPECT_TRUE(done.ends_with(".replay")) << done;
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(fixture::read_file((dir_ / done).string()), r, error)) << error.message;
  EXPECT_EQ(r.head.scores, (std::vector<std::uint32_t>{120, 30}));
  EXPECT_EQ(r.events.size(), 2u);
  ASSERT_TRUE(r.end);
  EXPECT_FALSE(r.end->quit);

  // A second run in the same second gets a name of its own, after the first.
  replay::recording second;
  replay::start(second, dir_.string(), kHead, 1766224021);
  replay::finish(second, {}, {1, true});
  ASSERT_EQ(names().size(), 2u);
  EXPECT_TRUE(replay::made_before(done, names()[0] == done ? names()[1] : names()[0]));
}

TEST_F(Recording, InMemoryTheSameReplayAsInAFolder) {
  const std::vector<replay::KeyEvent> bytes = {{0, 0x1C}, {1, 0x9C}, {57, 0x39, 2}};
  replay::recording file;
  replay::recording memory;
  replay::start(file, dir_.string(), kHead, 1766224021);
  replay::start_in_memory(memory, kHead);
  for (const replay::KeyEvent& e : bytes) {
    replay::add_byte(file, e);
    replay::add_byte(memory, e);
    replay::presented(file);
    replay::presented(memory);
  }
  EXPECT_EQ(replay::text(memory),
            "# Skylance replay version 1.0.0 data 0123456789abcdef seed 77\n0 0x1c  # enter down\n"
            "1 0x9c  # enter up\n57.2 0x39  # space down\n")
      << "while the run goes on: no scores, no end";
  // The run so far as the page keeps it: the scores of its games in its
  // header, ranked as a whole replay would be, and still a run cut short.
  {
    replay::replay so_far;
    replay::replay_error error;
    ASSERT_TRUE(replay::parse_replay(replay::text_so_far(memory, {120}), so_far, error)) << error.message;
    EXPECT_EQ(so_far.head.scores, (std::vector<std::uint32_t>{120}));
    EXPECT_EQ(so_far.head.seed, 77u);
    EXPECT_EQ(so_far.events.size(), 3u);
    EXPECT_FALSE(so_far.end);
  }
  replay::finish(file, {120, 30}, {58, true});
  replay::finish(memory, {120, 30}, {58, true});
  ASSERT_EQ(names().size(), 1u) << "the memory wrote no file";
  EXPECT_EQ(replay::text(memory), fixture::read_file((dir_ / names()[0]).string()));
  EXPECT_EQ(replay::text_so_far(memory, {120}), replay::text(memory)) << "once finished: the whole replay";
}

// A replay grows no larger than the readers take: at its limit it is
// finished as a run ended from outside there, said once, and the run goes
// on unrecorded; in a folder and in memory alike.
TEST_F(Recording, AReplayAtItsLimitIsFinishedThereAndPlaysBack) {
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "in a folder");
    replay::recording rec;
    if (in_memory) {
      replay::start_in_memory(rec, kHead);
    } else {
      replay::start(rec, dir_.string(), kHead, 1766224021);
    }
    rec.limit = 400;
    testing::internal::CaptureStderr();
    std::uint64_t n = 0;
    for (; n < 100; ++n) {
      replay::add_byte(rec, {n, static_cast<std::uint8_t>(n % 2 ? 0xB9 : 0x39)}, {1200});
      replay::presented(rec);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("it ends here, the game goes on unrecorded"), std::string::npos) << err;
    replay::finish(rec, {1200, 3400}, {n, false});
    const std::string text =
        in_memory ? replay::text(rec) : fixture::read_file((dir_ / names().at(0)).string());
    EXPECT_LE(text.size(), 400u);
    replay::replay r;
    replay::replay_error error;
    ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.message;
    ASSERT_TRUE(r.end);
    EXPECT_TRUE(r.end->quit);
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.end->presentations, r.events.back().at + 1) << "ended at the byte that did not fit";
    EXPECT_EQ(r.head.scores, (std::vector<std::uint32_t>{1200}));
    if (!in_memory) fs::remove(dir_ / names().at(0));
  }
}

// A run as long as a replay may state (25 days; here 50 presentations) is
// finished there, so that the reader, which refuses a longer one, plays it.
TEST_F(Recording, ARunAsLongAsAReplayMayBeIsFinishedThere) {
  replay::recording rec;
  replay::start(rec, dir_.string(), kHead, 1766224021);
  rec.most_presentations = 50;
  testing::internal::CaptureStderr();
  for (std::uint64_t n = 0; n < 80; ++n) {
    replay::add_byte(rec, {n, static_cast<std::uint8_t>(n % 2 ? 0xB9 : 0x39)}, {700});
    replay::presented(rec, {700});
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("its replay ends here, the game goes on unrecorded"), std::string::npos) << err;
  replay::finish(rec, {700, 900}, {80, false});
  const std::string text = fixture::read_file((dir_ / names().at(0)).string());
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.message << " at line " << error.line;
  ASSERT_TRUE(r.end);
  EXPECT_EQ(r.end->presentations, 50u);
  EXPECT_TRUE(r.end->quit);
  ASSERT_EQ(r.events.size(), 50u);
  EXPECT_EQ(r.events.back().at, 49u);
  EXPECT_EQ(r.head.scores, (std::vector<std::uint32_t>{700}));
}

// What the session's probe reports of the game, set by the test.
replay::session::game_probe g_shown;
replay::session::game_probe shown_game() { return g_shown; }

TEST(Session, KeepsTheRunsScoresInOnePlaceUntilTheNextRun) {
  replay::session::record_in_memory(77, "0123456789abcdef", shown_game);
  const std::vector<std::pair<replay::session::game_probe, std::vector<std::uint32_t>>> steps = {
      {{0, false, 0, true, false}, {}},      // the title
      {{1, true, 40, false, false}, {40}},   // game 1 in play
      {{1, true, 120, false, true}, {120}},  // its game-over screen
      {{2, true, 30, false, true}, {120, 30}},
  };
  for (const auto& [g, scores] : steps) {
    g_shown = g;
    replay::session::presented(nullptr);
    EXPECT_EQ(replay::session::scores(), scores);
  }
  replay::replay so_far;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(replay::session::recorded_so_far(), so_far, error)) << error.message;
  EXPECT_EQ(so_far.head.scores, (std::vector<std::uint32_t>{120, 30}));
  EXPECT_EQ(so_far.head.data, "0123456789abcdef");
  EXPECT_FALSE(so_far.end);

  // Finished, the run's scores are still there for whoever keeps it, and in its replay.
  replay::session::finish(true);
  EXPECT_EQ(replay::session::scores(), (std::vector<std::uint32_t>{120, 30}));
  replay::replay whole;
  ASSERT_TRUE(replay::parse_replay(replay::session::recorded_text(), whole, error)) << error.message;
  EXPECT_EQ(whole.head.scores, (std::vector<std::uint32_t>{120, 30}));
  ASSERT_TRUE(whole.end);

  // A replay watched next scores nothing of its own.
  replay::session::play(whole, [](std::uint8_t) {});
  EXPECT_TRUE(replay::session::scores().empty());
  replay::session::finish(true);
}

TEST_F(Recording, ARunThatShowedNothingMakesNothing) {
  // Not even the folder: nothing is made before the first presentation.
  const fs::path folder = dir_ / "state" / "replays";
  replay::recording rec;
  replay::start(rec, folder.string(), kHead, 1766224021);
  replay::add_byte(rec, {0, 0x1C});  // a key pressed while the game loads
  EXPECT_TRUE(names().empty());
  replay::discard(rec);
  replay::finish(rec, {}, {0, true});
  EXPECT_TRUE(names().empty());

  // The first presentation makes the folder and the part.
  replay::start(rec, folder.string(), kHead, 1766224021);
  replay::add_byte(rec, {0, 0x1C});
  replay::presented(rec);
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  replay::discard(rec);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
}

TEST_F(Recording, APartLeftByACrashIsCompletedByTheNextRun) {
  replay::recording crashed;
  replay::start(crashed, dir_.string(), kHead, 1766224021);
  replay::add_byte(crashed, {0, 0x1C});
  replay::presented(crashed);
  crashed.part.close();  // the program died: its hold goes with it
  replay::recording next;
  replay::start(next, dir_.string(), kHead, 1766224099);
  replay::presented(next);  // its first presentation
  const std::vector<std::string> all = names();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0].ends_with(".replay")) << all[0];
  EXPECT_TRUE(all[1].ends_with(".replay.part")) << all[1];
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(fixture::read_file((dir_ / all[0]).string()), r, error)) << error.message;
  EXPECT_FALSE(r.end);
  EXPECT_EQ(r.events.size(), 1u);
  replay::finish(next, {}, {0, true});
}

// Links in the folder, made in advance at the names a run will use, lead
// nowhere: the replay is a file of the folder's, nothing outside is written.
TEST_F(Recording, LinksAtTheNamesOfARunAreNotFollowed) {
  const fs::path outside = dir_ / "outside";
  fs::create_directory(outside);
  const fs::path folder = dir_ / "replays";
  fs::create_directory(folder);
  write_file(outside / "victim", "the player's file\n");
  // The names of the run started at this second.
  replay::recording probe;
  replay::start(probe, folder.string(), kHead, 1766224021);
  replay::presented(probe);  // its first presentation names it
  const std::string name = probe.name;
  replay::discard(probe);
  fs::create_symlink(outside / "victim", folder / (name + ".tmp"));
  // A link where a crashed run's part would be.
  fs::create_symlink(outside / "victim", folder / "20261220-000000.replay.part");

  replay::recording rec;
  replay::start(rec, folder.string(), kHead, 1766224021);
  replay::add_byte(rec, {0, 0x1C});
  replay::presented(rec);
  ASSERT_EQ(rec.name, name);
  replay::finish(rec, {10}, {1, true});
  EXPECT_FALSE(rec.failed);
  EXPECT_FALSE(fs::is_symlink(folder / name)) << "the replay is a link";
  EXPECT_TRUE(fs::is_regular_file(folder / name));
  EXPECT_FALSE(fs::exists(folder / "20261220-000000.replay")) << "a link became a replay";
  EXPECT_EQ(fixture::read_file((outside / "victim").string()), "the player's file\n");
}

// A run that ended between the rename of its replay and the removal of its
// part leaves both: the next start keeps the replay and removes the part.
TEST_F(Recording, APartBesideItsFinishedReplayIsRemoved) {
  replay::recording rec;
  replay::start(rec, dir_.string(), kHead, 1766224021);
  for (std::uint64_t n = 0; n < 5; ++n) {
    replay::add_byte(rec, {n, 0x39});
    replay::presented(rec);
  }
  const std::string part = fixture::read_file((dir_ / (rec.name + ".part")).string());
  replay::finish(rec, {10}, {5, false});
  const std::string finished = fixture::read_file((dir_ / rec.name).string());
  write_file(dir_ / (rec.name + ".part"), part.substr(0, part.size() / 2));  // as the run left it
  replay::recording next;
  replay::start(next, dir_.string(), kHead, 1766224099);
  replay::presented(next);  // its first presentation
  EXPECT_EQ(fixture::read_file((dir_ / rec.name).string()), finished);
  EXPECT_FALSE(fs::exists(dir_ / (rec.name + ".part")));
  replay::finish(next, {}, {0, true});
}

TEST_F(Recording, AFolderThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  if (::geteuid() == 0) {
    // root writes anyway: a file where the folder should be does the same
    write_file(dir_ / "file", "");
  }
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string folder = ::geteuid() == 0 ? (dir_ / "file" / "replays").string() : (dir_ / "r").string();
  testing::internal::CaptureStderr();
  replay::recording rec;
  replay::start(rec, folder, kHead, 1766224021);
  for (std::uint64_t n = 0; n < 50; ++n) {
    replay::add_byte(rec, {n, 0x39});
    replay::presented(rec);
  }
  replay::finish(rec, {10}, {50, false});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("skylance: not recording this run: "), std::string::npos) << err;
  EXPECT_TRUE(rec.failed);
}

// The local time zone for one test (a POSIX TZ rule, so that no zone
// files are needed), and the one before it back afterwards.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* was = std::getenv("TZ")) was_ = was;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalZone() {
    if (was_) {
      ::setenv("TZ", was_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::optional<std::string> was_;
};

// One whole run recorded in `folder`, started at `now`: its name, and what
// the game said while it was made.
std::pair<std::string, std::string> record_run(const fs::path& folder, std::time_t now, std::uint32_t score) {
  testing::internal::CaptureStderr();
  replay::recording rec;
  replay::start(rec, folder.string(), kHead, now);
  replay::add_byte(rec, {0, 0x1C});
  replay::presented(rec);
  replay::finish(rec, {score}, {30 * 65, true});
  return {rec.name, testing::internal::GetCapturedStderr()};
}

// Runs across the turn of a year, of 2038 (where a 32-bit time_t ends) and
// of 2100: named by their local time, kept and listed in the order made.
TEST_F(Recording, RunsAcrossTheTurnsOfYearsAreNamedKeptAndListedInOrder) {
  const LocalZone utc("UTC0");
  const std::vector<std::pair<std::time_t, std::string>> runs = {
      {1798761599, "20261231-235959.replay"}, {1798761600, "20270101-000000.replay"},
      {2147483647, "20380119-031407.replay"}, {2147483648, "20380119-031408.replay"},
      {4102444799, "20991231-235959.replay"}, {4102444800, "21000101-000000.replay"}};
  std::vector<std::string> made;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The first scores best: the others are kept only while they are recent.
    const auto [name, said] =
        record_run(dir_, runs[i].first, i == 0 ? 900 : 100 - static_cast<std::uint32_t>(i));
    EXPECT_EQ(name, runs[i].second);
    EXPECT_EQ(said, "");
    if (!made.empty()) {
      EXPECT_TRUE(replay::made_before(made.back(), name)) << made.back() << " " << name;
    }
    made.push_back(name);
  }
  const std::string listed = replay::listing(replay::best_runs(dir_.string(), kHead.data), dir_.string());
  EXPECT_NE(listed.find("   1         900  2026-12-31 23:59       1:05  20261231-235959.replay\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("   4          97  2038-01-19 03:14       1:05  20380119-031408.replay\n"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find("   6          95  2100-01-01 00:00       1:05  21000101-000000.replay\n"),
            std::string::npos)
      << listed;

  // The keeping rule, for the last two: the best and the two newest stay.
  std::string error;
  ASSERT_TRUE(replay::trim_replays(dir_.string(), error, 2)) << error;
  EXPECT_EQ(names(), (std::vector<std::string>{"20261231-235959.replay", "20991231-235959.replay",
                                               "21000101-000000.replay"}));
}

// A clock that goes back (set by hand, or the hour that comes twice at the
// end of summer time) or that is off the calendar a name can hold: the
// run still comes after the runs before it, and the game says so once.
TEST_F(Recording, ARunOnAClockBehindOrOffTheCalendarFollowsTheRunsBeforeIt) {
  struct Case {
    const char* what;
    const char* zone;
    std::optional<std::time_t> before;  // the run already in the folder, if any
    std::time_t now;
    const char* name;
    const char* said;  // what the game says of the clock; "" for nothing
  };
  const Case cases[] = {
      {"the same second", "UTC0", 1799056800, 1799056800, "20270104-100000-2.replay", ""},
      {"a clock set back", "UTC0", 1799056800, 1772366400, "20270104-100000-2.replay",
       "the clock is behind the newest kept run, 20270104-100000.replay"},
      {"the hour twice at summer time's end", "CET-1CEST,M3.5.0,M10.5.0/3", 1792888200, 1792890600,
       "20261025-023000-2.replay", "the clock is behind the newest kept run, 20261025-023000.replay"},
      {"a clock before 1970", "UTC0", 1799056800, -1, "20270104-100000-2.replay",
       "the clock says the year is 1969"},
      {"a clock before 1970, nothing kept", "UTC0", std::nullopt, -86400 * 400, "19700101-000000.replay",
       "the clock says the year is 1968"},
      {"a clock past 9999, nothing kept", "UTC0", std::nullopt, 253402300800, "99991231-235959.replay",
       "the clock says the year is 10000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LocalZone zone(c.zone);
    const fs::path folder = dir_ / c.what;
    std::string first;
    if (c.before) first = record_run(folder, *c.before, 0).first;
    const auto [name, said] = record_run(folder, c.now, 10);
    EXPECT_EQ(name, c.name);
    if (*c.said == '\0') {
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(said, std::string("skylance: ") + c.said + ": this run's replay is named " + c.name + "\n");
    }
    if (!first.empty()) {
      EXPECT_TRUE(replay::made_before(first, name));
    }
  }
}

TEST_F(Recording, OnlyTheGamesOwnRunsArePruned) {
  // Files of the player's beside the game's runs: one named freely (a
  // replay all the same), one named like a run that is no replay, a link,
  // a name with more after the game's pattern.
  const std::string notes = std::string(kHeader) + " scores 0\n# end 1\n";
  const std::vector<std::string> players = {"00-my-notes.replay", "20261220-094700.replay",
                                            "20261220-094700-x.replay", "20261220-094700.replay.txt",
                                            "20261220-0947000.replay"};
  write_file(dir_ / players[0], notes);
  write_file(dir_ / players[1], "my notes about the boss\n");
  write_file(dir_ / players[2], notes);
  write_file(dir_ / players[3], notes);
  write_file(dir_ / players[4], notes);
  const fs::path outside = dir_ / "outside";
  fs::create_directory(outside);
  write_file(outside / "kept.replay", notes);
  fs::create_symlink(outside / "kept.replay", dir_ / "20261220-094659.replay");
  for (int i = 0; i < 3; ++i) {
    replay::recording rec;
    replay::start(rec, dir_.string(), kHead, 1766224021 + i);
    replay::finish(rec, {0}, {1, true});
  }
  std::string error;
  ASSERT_TRUE(replay::trim_replays(dir_.string(), error, 1)) << error;
  for (const std::string& name : players) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_TRUE(fs::is_symlink(dir_ / "20261220-094659.replay"));
  EXPECT_TRUE(fs::exists(outside / "kept.replay"));
  EXPECT_EQ(names().size(), players.size() + 3) << "of the game's three runs the last stays";
}

// Only the game's own parts are completed by the next run: the player's
// files of that ending stay as they are, and a part or replay that holds
// nothing (a run whose very first write failed) goes.
TEST_F(Recording, OnlyTheGamesOwnPartsAreCompletedAndEmptyOnesGo) {
  const std::string part = std::string(kHeader) + "\n0 0x1c\n";
  const std::vector<std::string> players = {"notes.replay.part", "mine.replay.part",
                                            "20261220-0947.replay.part"};
  for (const std::string& name : players) write_file(dir_ / name, part);
  write_file(dir_ / "20261220-094700.replay.part", part);  // a crashed run's
  write_file(dir_ / "20261220-094701.replay.part", "");    // its first write failed
  write_file(dir_ / "20261220-094702.replay", "");         // as an earlier version completed it
  replay::recording rec;
  replay::start(rec, dir_.string(), kHead, 1766224021);
  replay::presented(rec);
  for (const std::string& name : players) EXPECT_EQ(fixture::read_file((dir_ / name).string()), part) << name;
  EXPECT_EQ(fixture::read_file((dir_ / "20261220-094700.replay").string()), part);
  EXPECT_FALSE(fs::exists(dir_ / "20261220-094701.replay.part"));
  EXPECT_FALSE(fs::exists(dir_ / "20261220-094701.replay"));
  replay::finish(rec, {}, {1, true});
  std::string error;
  ASSERT_TRUE(replay::trim_replays(dir_.string(), error, 0)) << error;
  EXPECT_FALSE(fs::exists(dir_ / "20261220-094702.replay")) << "an empty run is pruned like any other";
}

// A run that ended before its first picture (a data file missing) leaves
// no replay: there is nothing in it to watch.
TEST_F(Recording, ARunEndedBeforeItsFirstPictureLeavesNoReplay) {
  replay::recording rec;
  replay::start(rec, dir_.string(), kHead, 1766224021);
  replay::add_byte(rec, {0, 0x1C});
  replay::finish(rec, {}, {0, false});
  EXPECT_TRUE(names().empty());
}

TEST_F(Recording, TheFolderIsReadNoFurtherThanTheHeaders) {
  if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
  // A big file named like a replay, one line without end, and a replay with a
  // long body: the keeping rule reads a header line at most of each.
  const fs::path big = dir_ / "20261220-094701.replay";
  { std::ofstream(big, std::ios::binary) << ""; }
  fs::resize_file(big, std::uint64_t{256} << 20);
  write_file(dir_ / "20261220-094702.replay",
             std::string(kHeader) + " scores 10\n" + std::string(std::size_t{32} << 20, '#') + "\n# end 1\n");
  const std::uint64_t before = fixture::bytes_read();
  std::string error;
  EXPECT_TRUE(replay::trim_replays(dir_.string(), error, 0)) << error;
  const std::uint64_t read = fixture::bytes_read() - before;
  EXPECT_LT(read, std::uint64_t{4} << 20) << read << " bytes read";
  EXPECT_TRUE(fs::exists(dir_ / "20261220-094702.replay")) << "the best run stays";
}

TEST_F(Recording, TheFolderKeepsTheLastRunsAndTheBest) {
  // 104 runs: the 3rd the best of all, the rest without points: the 3rd and
  // the last 100 stay, the 1st, 2nd and 4th go.
  for (int i = 0; i < 104; ++i) {
    replay::recording rec;
    replay::start(rec, dir_.string(), kHead, 1766224021 + i);
    replay::finish(rec, {i == 2 ? 5000u : 0u}, {1, true});
  }
  const std::vector<std::string> all = names();
  ASSERT_EQ(all.size(), 101u);
  replay::replay r;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(fixture::read_file((dir_ / all[0]).string()), r, error));
  EXPECT_EQ(r.head.scores, (std::vector<std::uint32_t>{5000}));
}

}  // namespace
