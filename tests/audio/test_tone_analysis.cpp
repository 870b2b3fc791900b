// SPDX-License-Identifier: MIT
// The tone analyser on audio from the speaker's own synthesiser: it finds
// the game's cues as asked, and it fails a recording in which a tone is cut
// short, swallowed, off pitch, late, or separated from its run by a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/common/beeper.h"
#include "tone_analysis.h"

namespace {

// Renders tone runs through the beeper into float samples and feeds them to the tone analyser
// together with a list of what was asked for. The same Cue lists serve both sides: render turns
// them into sound, expected_of into the list that the analyser checks against. A test that must
// fail plays one list and checks it against another. The raw and list readers are tested apart, on
// small files written to the temporary folder. The tests share no state except that folder.
constexpr int kRate = 48000;

struct Tone {
  int hz;
  double ms;
};

// The tones follow one another without a pause from start_ms on, so only the run has a start time
// of its own.
struct Cue {
  double start_ms;
  std::vector<Tone> tones;
};

// Renders the runs as the window build would (16-bit samples, buffers of
// 1024 frames) and returns them as the analyser reads them.
std::vector<float> render(const std::vector<Cue>& runs, double total_ms) {
  platform::beeper::Queue queue;
  platform::beeper::Voice voice = platform::beeper::make_voice(kRate);
  for (const Cue& run : runs) {
    // Positions are counted in whole samples, and each length is converted on its own: at 48000 Hz
    // a tone of 5 ms adds 240.
    std::int64_t at = platform::beeper::samples_for_ms(run.start_ms, kRate);
    for (const Tone& t : run.tones) {
      EXPECT_TRUE(platform::beeper::push(queue, {at, t.hz}));
      at += platform::beeper::samples_for_ms(t.ms, kRate);
      // Inside a run this silence carries the same position as the start of the next tone and is
      // pushed just before it, so the tones join without a gap.
      EXPECT_TRUE(platform::beeper::push(queue, {at, 0}));
    }
  }
  const int frames = static_cast<int>(platform::beeper::samples_for_ms(total_ms, kRate));
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(frames));
  // The last buffer may be shorter: 800 ms are 38400 frames, that is 37 buffers of 1024 and one of
  // 512. Queue and voice are the same for each buffer, so a tone can run across a boundary.
  for (int done = 0; done < frames; done += 1024) {
    platform::beeper::render(queue, voice, pcm.data() + done, std::min(1024, frames - done), 1);
  }
  std::vector<float> out;
  // Dividing by 32768 maps -32768 to exactly -1.0, the scale on which the raw reader's test
  // expects its 16-bit samples.
  for (std::int16_t s : pcm) out.push_back(static_cast<float>(s) / 32768.0f);
  return out;
}

// Each tone is listed with the start of its run, not its own, and with a run number counted from
// 1. The second cue of the game, {120, {400, 500, 600}}, gives three entries, all with start 120
// and run 2.
std::vector<tone_analysis::Expected> expected_of(const std::vector<Cue>& runs) {
  std::vector<tone_analysis::Expected> list;
  int number = 0;
  for (const Cue& run : runs) {
    ++number;
    for (const Tone& t : run.tones) list.push_back({run.start_ms, t.hz, t.ms, number});
  }
  return list;
}

// The cues of the game: the four weapon levels' shots, a hit, an enemy's
// rising shot, the boss's two rising runs.
std::vector<Cue> game_cues() {
  std::vector<Cue> runs = {
      {50, {{400, 20}}},   {120, {{400, 5}, {500, 5}, {600, 5}}},
      {190, {{200, 10}}},  {260, {{400, 5}, {500, 5}, {600, 5}, {700, 5}, {800, 5}}},
      {350, {{1000, 30}}}, {430, {{100, 5}, {150, 5}, {200, 5}, {250, 5}, {300, 5}}},
      {520, {}},           {620, {{150, 5}, {250, 5}, {350, 5}}},
  };
  // Fills the empty run at 520 ms, found by its index 6, so a cue added before it must move that
  // index. Its ten tones last 50 ms and end at 570, before the next run at 620.
  for (int f = 100; f <= 1000; f += 100) runs[6].tones.push_back({f, 5});
  return runs;
}

// Both steps get the same options; only the permitted delay differs from the defaults.
bool check(const std::vector<float>& samples, std::vector<tone_analysis::Expected> expected,
           double max_delay_ms, std::vector<std::string>* report) {
  tone_analysis::Options options;
  options.max_delay_ms = max_delay_ms;
  const auto segments = tone_analysis::find_segments(samples, kRate, options);
  return tone_analysis::check(segments, expected, kRate, options, report);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

TEST(ToneAnalysis, FindsEveryCueOfTheGameAsAsked) {
  const std::vector<Cue> runs = game_cues();
  const std::vector<float> samples = render(runs, 800);
  std::vector<std::string> report;
  EXPECT_TRUE(check(samples, expected_of(runs), 30, &report)) << joined(report);
  // One report line is expected for each tone, not for each run: 29 for the eight cues.
  ASSERT_EQ(report.size(), expected_of(runs).size());
  for (const auto& line : report) EXPECT_NE(line.find(" ok"), std::string::npos) << line;
}

TEST(ToneAnalysis, ListsTheTonesOfARisingRunWithoutBeingTold) {
  std::vector<Cue> runs = {{20, {}}};
  for (int f = 100; f <= 1000; f += 100) runs[0].tones.push_back({f, 5});
  const auto segments = tone_analysis::find_segments(render(runs, 100), kRate, {});
  // Tones that join without a gap form a single segment; split_tones then has to find the
  // boundaries from the pitch alone.
  ASSERT_EQ(segments.size(), 1u);
  const auto tones = tone_analysis::split_tones(segments, kRate);
  ASSERT_EQ(tones.size(), 10u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double hz = 100.0 * static_cast<double>(i + 1);
    // The limits are tight for such short tones: at 100 Hz, 5 ms hold only half a cycle. At 48000
    // Hz, 0.05 ms of length is 2.4 samples and 0.1 ms of start is 4.8.
    EXPECT_NEAR(tones[i].hz, hz, hz * 0.005) << i;
    EXPECT_NEAR(tones[i].length * 1000.0 / kRate, 5.0, 0.05) << i;
    EXPECT_NEAR(tones[i].start * 1000.0 / kRate, 20.0 + 5.0 * static_cast<double>(i), 0.1) << i;
  }
}

TEST(ToneAnalysis, FailsARecordingThatDiffersFromTheList) {
  struct Case {
    const char* what;
    std::vector<Cue> played;
    bool passes;
  };
  const std::vector<Cue> asked = {
      {40, {{400, 20}}}, {100, {{400, 5}, {500, 5}, {600, 5}}}, {160, {{1000, 30}}}};
  // Each case after the first changes one thing in the asked list, and the two pitch cases set
  // bounds on the tolerance: 0.3 % must pass, 2 % must fail. In the gap case the first two tones
  // end at 110 ms and the third starts at 111. The late run starts 40 ms after its time, beyond
  // the 30 ms permitted, yet ends at 155, clear of the run at 160.
  const std::vector<Case> cases = {
      {"as asked", asked, true},
      {"pitch 0.3 % high",
       {{40, {{400, 20}}}, {100, {{400, 5}, {500, 5}, {600, 5}}}, {160, {{1003, 30}}}},
       true},
      {"a gap of 1 ms inside a run",
       {{40, {{400, 20}}}, {100, {{400, 5}, {500, 5}}}, {111, {{600, 5}}}, {160, {{1000, 30}}}},
       false},
      {"a tone swallowed", {{40, {{400, 20}}}, {100, {{400, 5}, {600, 5}}}, {160, {{1000, 30}}}}, false},
      {"a run swallowed", {{40, {{400, 20}}}, {160, {{1000, 30}}}}, false},
      {"a tone 2 ms long",
       {{40, {{400, 20}}}, {100, {{400, 5}, {500, 7}, {600, 5}}}, {160, {{1000, 30}}}},
       false},
      {"a tone 2 ms short",
       {{40, {{400, 18}}}, {100, {{400, 5}, {500, 5}, {600, 5}}}, {160, {{1000, 30}}}},
       false},
      {"pitch 2 % high",
       {{40, {{400, 20}}}, {100, {{400, 5}, {500, 5}, {600, 5}}}, {160, {{1020, 30}}}},
       false},
      {"a run 40 ms late",
       {{40, {{400, 20}}}, {140, {{400, 5}, {500, 5}, {600, 5}}}, {160, {{1000, 30}}}},
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> report;
    EXPECT_EQ(check(render(c.played, 300), expected_of(asked), 30, &report), c.passes) << c.what << "\n"
                                                                                       << joined(report);
  }
}

TEST(ToneAnalysis, ReadsRawSamplesAndListsAndNamesBadFiles) {
  const std::string dir = ::testing::TempDir();
  const std::string s16 = dir + "tone_analysis_s16.raw";
  {
    // Two channels, little-endian: 0, 16384, -32768 on the left, noise on the right.
    const unsigned char bytes[] = {0, 0, 1, 2, 0, 0x40, 3, 4, 0, 0x80, 5, 6, 9};  // one stray byte
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read back.
    std::ofstream(s16, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  std::vector<float> samples;
  std::string error;
  ASSERT_TRUE(tone_analysis::read_raw(s16, "s16", 2, &samples, &error)) << error;
  // Only the left channel comes back. The 13 bytes hold three frames of four bytes, and the stray
  // byte adds no sample. These values are exact in binary, so they can be compared for equality.
  EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.5f, -1.0f}));

  const std::string f32 = dir + "tone_analysis_f32.raw";
  {
    const float values[] = {0.25f, -0.75f};
    std::ofstream(f32, std::ios::binary).write(reinterpret_cast<const char*>(values), sizeof values);
  }
  ASSERT_TRUE(tone_analysis::read_raw(f32, "f32", 1, &samples, &error)) << error;
  // The vector still held three samples from the first read, so this also requires read_raw to
  // replace the contents, not append to them.
  EXPECT_EQ(samples, (std::vector<float>{0.25f, -0.75f}));

  EXPECT_FALSE(tone_analysis::read_raw(dir + "no_such_recording.raw", "s16", 1, &samples, &error));
  EXPECT_NE(error.find("no_such_recording.raw"), std::string::npos) << error;
  // The file exists and was read a moment ago; the unknown format name alone must make the call
  // fail.
  EXPECT_FALSE(tone_analysis::read_raw(f32, "u8", 1, &samples, &error));

  const std::string list = dir + "tone_analysis_list.txt";
  std::ofstream(list)
      << "# start_ms hz length_ms run\n10.5 400 20 1\n\n30 500 5 2  # a comment\nduration 99.5\n";
  std::vector<tone_analysis::Expected> expected;
  double duration = 0;
  ASSERT_TRUE(tone_analysis::read_expected(list, &expected, &duration, &error)) << error;
  // The comment line, the blank line and the duration line must not count as tones.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(expected[0].start_ms, 10.5);
  EXPECT_EQ(expected[1].hz, 500);
  EXPECT_EQ(expected[1].run, 2);
  EXPECT_EQ(duration, 99.5);

  const std::string bad = dir + "tone_analysis_bad.txt";
  std::ofstream(bad) << "10 400 20 1\n20 loud 5 2\n";
  expected.clear();
  EXPECT_FALSE(tone_analysis::read_expected(bad, &expected, &duration, &error));
  // The error must name the file and the line, counted from 1: the second line has a word where
  // the pitch belongs.
  EXPECT_NE(error.find("tone_analysis_bad.txt:2"), std::string::npos) << error;
}

}  // namespace
