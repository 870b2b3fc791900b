// SPDX-License-Identifier: MIT
// The best runs of a replays folder (skylance --scores, --replay best, the
// best score on screen) and the score marks drawn over the picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "keylib/keylib.h"
#include "platform/headless/headless.h"
#include "platform/replay/best_runs.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/score_marks.h"

namespace {

namespace fs = std::filesystem;

// The digest that run() writes into a header unless told otherwise. best_runs is asked for this
// value, so a run made with another digest drops out of the list.
const std::string kDigest = "0123456789abcdef";

// Gives a test its own folder under /tmp, made in SetUp and removed with its contents in TearDown,
// so the files of one test can't turn up in another's list.
class BestRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/skylance-best-runs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) const {
    // The stream is a temporary: it closes at the end of the statement, so the text is on disk
    // before best_runs looks. Binary mode keeps the bytes as given.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // A complete replay of `presentations` with these scores, a few key bytes.
  void run(const std::string& name, std::vector<std::uint32_t> scores, std::uint64_t presentations,
           const std::string& data = kDigest) const {
    // Lengths are counted in presentations, 30 to the second: 30 * 185 is listed as 3:05. The end
    // line carries that count; the header carries the scores.
    std::string text = replay::header_line({"1.0.0", data, 7, std::move(scores)});
    text += replay::event_line({0, 0x1C, 0}) + replay::event_line({1, 0x9C, 0});
    text += replay::end_line({presentations, false});
    write(name, text);
  }
  fs::path dir_;
};

TEST_F(BestRuns, TheFolderGivesItsRunsBestFirst) {
  // The table of runs: what each file is, and where it is listed.
  run("20261201-100000.replay", {120, 4500, 60}, 30 * 185);              // 3:05
  // On equal scores the earlier name comes first, so this 4500 is expected behind the one of
  // 20261201.
  run("20261202-100000.replay", {4500}, 30 * 60);                        // the same best, later: after it
  run("20261203-100000.replay", {9000}, 30 * 3725, "fedcba9876543210");  // other data files: left out
  run("20261204-100000.replay", {0, 0}, 300);                            // no points: left out
  run("20261205-100000.replay", {7730}, 30 * 3725);                      // 1:02:05
  // Written before its sibling, and '-' sorts before '.' in ASCII, so neither the order of
  // creation nor a plain comparison of whole file names gives the expected order.
  run("20261206-093000-2.replay", {50}, 30 * 9);
  run("20261206-093000.replay", {50}, 30 * 10);  // the first of the second: before -2
  // There is no end line, yet the run still ranks: its 8000 comes from the header, and the listing
  // shows "cut short" in place of a length.
  write("20261207-100000.replay",
        replay::header_line({"1.0.0", kDigest, 9, std::vector<std::uint32_t>{8000}}) +
            "0 0x1c\n");  // cut short
  write("20261208-100000.replay", "not a replay\n");
  write("20261209-100000.replay", "");
  write("20261210-100000.replay", std::string(3 << 20, '#'));  // a header line without end: not read whole
  write("20261211-100000.replay.part", replay::header_line({"1.0.0", kDigest, 1, std::nullopt}));
  // Its 99999 would top the list if the .replay ending were not required.
  write("notes.txt", replay::header_line({"1.0.0", kDigest, 1, std::vector<std::uint32_t>{99999}}));
  // A folder may carry a replay's name too; it must be passed over without spoiling the rest of
  // the list.
  fs::create_directory(dir_ / "20261212-100000.replay");

  const std::vector<replay::best_run> runs = replay::best_runs(dir_.string(), kDigest);
  std::vector<std::string> names;
  for (const replay::best_run& r : runs) names.push_back(r.name + " " + std::to_string(r.score));
  EXPECT_EQ(names, (std::vector<std::string>{"20261207-100000.replay 8000", "20261205-100000.replay 7730",
                                             "20261201-100000.replay 4500", "20261202-100000.replay 4500",
                                             "20261206-093000.replay 50", "20261206-093000-2.replay 50"}));
  EXPECT_EQ(replay::best_score(runs), 8000u);
  // The third argument caps the list: two of the six runs come back.
  EXPECT_EQ(replay::best_runs(dir_.string(), kDigest, 2).size(), 2u);
  EXPECT_EQ(replay::best_score(replay::best_runs(dir_.string(), "fedcba9876543210")), 9000u);
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(replay::best_runs((dir_ / "missing").string(), kDigest).empty());

  const std::string text = replay::listing(runs, "/home/p/replays");
  // The inner find stops at the first newline and the outer one at the second, so the substring is
  // the heading and the top row, newlines included.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "rank       score  date                 length  file\n"
            "   1        8000  2026-12-07 10:00  cut short  20261207-100000.replay\n");
  EXPECT_NE(text.find("   2        7730  2026-12-05 10:00    1:02:05  20261205-100000.replay\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("   3        4500  2026-12-01 10:00       3:05  20261201-100000.replay\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("(in /home/p/replays)\n")) << text;
  EXPECT_EQ(replay::listing({}, "/r"), "No runs with a score are kept in /r yet.\n");
  // A Windows profile's folder reads as it is: backslashes and letters outside ASCII kept.
  EXPECT_EQ(replay::listing({}, "C:\\Users\\J\xc3\xb6rg\\replays"),
            "No runs with a score are kept in C:\\Users\\J\xc3\xb6rg\\replays yet.\n");
}

TEST_F(BestRuns, TheListingsColumnsStayInLineForEveryScore) {
  // The first score is the largest a 32-bit unsigned value holds, ten digits, against a single
  // digit in the last row. The last run has no length, which must not shift its date either.
  const std::vector<replay::best_run> runs = {{"20261201-100000.replay", 4294967295u, 30},
                                              {"20261202-100000.replay", 12345678u, 30},
                                              {"20261203-100000.replay", 7u, std::nullopt}};
  const std::string text = replay::listing(runs, "/r");
  std::vector<std::size_t> dates;
  // Steps from line to line by jumping past the next newline; the closing "(in" line ends the walk
  // before the text runs out.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    const std::string line = text.substr(at, text.find('\n', at) - at);
    if (line.starts_with("(in")) break;
    // The heading's "date" must start in the same column as the year in the rows. The heading and
    // three rows make the four entries asserted below.
    dates.push_back(line.find(line.starts_with("rank") ? "date" : "2026-"));
  }
  ASSERT_EQ(dates.size(), 4u) << text;
  for (std::size_t d : dates) EXPECT_EQ(d, dates[0]) << text;
}

// Files of a replay's name that are no replays are given up at their first
// bytes, not read up to the longest header there could be.
TEST_F(BestRuns, FilesThatAreNoReplaysAreGivenUpAtOnce) {
  if (!fs::exists("/proc/self/io")) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
  for (int i = 0; i < 20; ++i) {
    // The tens and units of i go into different digits, so the twenty names differ: i = 13 gives
    // 20261203-100001.replay.
    const fs::path junk =
        dir_ / ("2026120" + std::to_string(i % 10) + "-10000" + std::to_string(i / 10) + ".replay");
    { std::ofstream(junk, std::ios::binary) << ""; }
    fs::resize_file(junk, std::uint64_t{2} << 20);  // zeros, no line's end
  }
  run("20261230-100000.replay", {10}, 30);
  // Taken after the files are written, so the difference covers the search. Reading the junk whole
  // would cost 20 * 2 MiB = 40 MiB; the limit of 1 MiB leaves about 50 KB for a file.
  const std::uint64_t before = fixture::bytes_read();
  EXPECT_EQ(replay::best_runs(dir_.string(), kDigest).size(), 1u);
  const std::uint64_t read = fixture::bytes_read() - before;
  EXPECT_LT(read, std::uint64_t{1} << 20) << read << " bytes read";
}

TEST_F(BestRuns, ANameFromElsewhereIsPrintedEscaped) {
  // The name holds an escape sequence that clears a terminal and a newline that would split the
  // row. Both must come out as visible \x codes.
  run("friend\x1b[2J\n.replay", {10}, 30);
  const std::string text = replay::listing(replay::best_runs(dir_.string(), kDigest), dir_.string());
  EXPECT_NE(text.find("friend\\x1b[2J\\x0a.replay\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  // A name that does not begin with a time stamp has no date to show.
  EXPECT_EQ(replay::date_of("friend.replay"), "?");
}

TEST(BestRunsByRank, BestAndNumbersAreRanksAnythingElseAFile) {
  // Ranks run from 1 to 99 and 0 means "not a rank". The whole argument must match: "2x" and
  // "Best" are taken as file names, as is the empty string.
  const std::pair<const char*, int> cases[] = {{"best", 1}, {"1", 1},    {"2", 2},        {"10", 10},
                                               {"99", 99},  {"0", 0},    {"100", 0},      {"-1", 0},
                                               {"2x", 0},   {"Best", 0}, {"r.replay", 0}, {"", 0}};
  for (const auto& [argument, rank] : cases) EXPECT_EQ(replay::rank_named(argument), rank) << argument;
}

// The marks through a whole run: a probe a presentation.
TEST(ScoreMarks, TheLineTheNoteAndTheReplayMark) {
  using probe = replay::session::game_probe;
  struct step {
    probe g;
    const char* line;
    const char* note;
  };
  struct run_case {
    const char* what;
    std::uint32_t kept_best;
    bool watching;
    std::vector<step> steps;
  };
  // Probes are filled by position: the game's number, a flag that is off on the title, the score,
  // then the title flag and the game-over flag.
  const probe title{1, false, 0, true, false};
  auto playing = [](int game, std::uint32_t s) { return probe{game, true, s, false, false}; };
  auto over = [](int game, std::uint32_t s) { return probe{game, true, s, false, true}; };
  // A note needs a score above the best before it: 5670 against a kept 5670 earns none, 6000 does.
  // The repeated 6000 keeps its note, so a game must not be measured against its own score. 5800
  // then passes the kept 5670 but not this run's 6000. While watching, the best stays at the kept
  // 100 whatever the replay scores.
  const run_case cases[] = {
      {"a first run ever",
       0,
       false,
       {{title, "", ""},
        {playing(1, 0), "", ""},
        {over(1, 0), "SCORE 0   BEST 0", ""},
        {playing(2, 300), "", ""},
        {over(2, 300), "SCORE 300   BEST 300", "NEW BEST"}}},
      {"below the kept best, then past it, then below this run's own",
       5670,
       false,
       {{title, "BEST 5670", ""},
        {over(1, 1230), "SCORE 1230   BEST 5670", ""},
        {over(2, 5670), "SCORE 5670   BEST 5670", ""},
        {over(3, 6000), "SCORE 6000   BEST 6000", "NEW BEST"},
        {over(3, 6000), "SCORE 6000   BEST 6000", "NEW BEST"},
        {playing(4, 10), "", ""},
        {over(4, 5800), "SCORE 5800   BEST 6000", ""}}},
      {"a watched replay beats nothing",
       100,
       true,
       {{title, "BEST 100", ""},
        {over(1, 900), "SCORE 900   BEST 100", ""},
        {over(2, 50), "SCORE 50   BEST 100", ""}}},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.what);
    const replay::score_board board{c.kept_best, c.watching};
    std::vector<std::uint32_t> scores;  // the run's games, as the session keeps them (none while watching)
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      // Runs before marks_for, so the list may already hold the score of the game being marked.
      if (!c.watching) replay::session::keep_score(scores, c.steps[i].g);
      const replay::score_marks m = replay::marks_for(board, scores, c.steps[i].g);
      EXPECT_EQ(m.line, c.steps[i].line) << "step " << i;
      EXPECT_EQ(m.note, c.steps[i].note) << "step " << i;
      EXPECT_EQ(m.replay, c.watching);
      // Each mark is placed once: the line, then the note, then REPLAY (at the left edge).
      std::vector<std::string> placed;
      for (const replay::placed_mark& p : m.placed) placed.push_back(p.text);
      std::vector<std::string> expected;
      for (const std::string& t : {m.line, m.note, std::string(m.replay ? "REPLAY" : "")})
        if (!t.empty()) expected.push_back(t);
      EXPECT_EQ(placed, expected) << "step " << i;
      // A negative centre stands for the left edge instead of a column to centre on.
      if (m.replay) {
        EXPECT_LT(m.placed.back().centre, 0);
      }
    }
  }
  // Under the game-over texts, the note below the line; the title's best above its picture.
  const replay::score_board board{0, false};
  const std::vector<std::uint32_t> scores{10};
  const replay::score_marks ended = replay::marks_for(board, scores, over(1, 10));
  ASSERT_EQ(ended.placed.size(), 2u);
  // The note starts at least ten rows below the line, and its own ten rows must end within the 200
  // of the picture.
  EXPECT_GT(ended.placed[0].row, 148);
  EXPECT_GT(ended.placed[1].row, ended.placed[0].row + 9);
  EXPECT_LE(ended.placed[1].row + 10, 200);
  // The kept best is 0 here, so the title's mark comes from the 10 scored earlier in this run.
  const replay::score_marks top = replay::marks_for(board, scores, title);
  ASSERT_EQ(top.placed.size(), 1u);
  EXPECT_LT(top.placed[0].row, 20);
}

// The score line stands under the game-over texts, sharing their middle,
// as the game draws them with its own data files.
TEST(ScoreMarks, TheScoreLineSharesTheMiddleOfTheGameOverTexts) {
  if (!fs::exists(fs::path(SKYLANCE_DATA_DIR) / "eng.fnt")) GTEST_SKIP() << "no data files";
  std::vector<std::uint8_t> over;
  platform::headless::reset();
  platform::headless::set_key_events({{0, skylance::key::enter},
                                      {1, static_cast<std::uint8_t>(skylance::key::enter | 0x80)},
                                      {20, skylance::key::escape},
                                      {21, static_cast<std::uint8_t>(skylance::key::escape | 0x80)}});
  platform::headless::set_frame_limit(60);
  // Later game-over pictures overwrite earlier ones, so the last one shown is left. The hook holds
  // over by reference and must not be called once this test has returned.
  platform::headless::set_present_hook([&over](const platform::headless::Presentation& p) {
    if (skylance::shown_screen == skylance::screen_kind::gameover)
      over.assign(p.screen, p.screen + platform::kScreenBytes);
  });
  {
    fixture::in_folder here(SKYLANCE_DATA_DIR);
    testing::internal::CaptureStdout();
    skylance::run_program();
    testing::internal::GetCapturedStdout();
  }
  platform::headless::reset();
  // Still empty if the game never got to its game-over screen within the frame limit.
  ASSERT_EQ(over.size(), platform::kScreenBytes) << "no game-over screen";
  // The columns the texts take, above the score line.
  int left = 320;
  int right = -1;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The top left pixel is taken as the background; a pixel that differs from it counts as
      // text.
      if (over[static_cast<std::size_t>(y * 320 + x)] == over[0]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  ASSERT_LT(left, right);
  replay::score_board board{0, false};
  const replay::score_marks m = replay::marks_for(board, {}, {1, true, 10, false, true});
  ASSERT_FALSE(m.placed.empty());
  // The columns are inclusive, hence the + 1: a span of 100 to 219 is 120 wide and its middle is
  // 320 / 2 = 160.
  EXPECT_EQ(m.placed[0].centre, (left + right + 1) / 2)
      << "the texts span columns " << left << " to " << right;
}

}  // namespace
