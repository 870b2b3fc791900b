// SPDX-License-Identifier: MIT
// The web page's live speaker: the page's audio callback renders buffers of
// 1024 samples ahead of the game, whose waits wake late as a browser's
// timers do; every tone must still sound exactly as long as asked, the tones
// of a cue back to back, and no change may come too late for its sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/web/web_speaker.h"
#include "tone_analysis.h"

namespace {

namespace speaker = platform::web_speaker;

constexpr int kRate = 48000;
constexpr int kFrames = 1024;

// The page: its clock, and the audio callback that runs every buffer.
struct Page {
  double now_ms = 0;
  double next_callback_ms = 0;
  std::vector<float> played;

  void advance(double ms) {
    const double until = now_ms + ms;
    while (next_callback_ms <= until) {
      float buffer[kFrames];
      speaker::render_live(buffer, kFrames, next_callback_ms);
      played.insert(played.end(), buffer, buffer + kFrames);
      next_callback_ms += 1000.0 * kFrames / kRate;
    }
    now_ms = until;
  }
  // The game's make_sound: the wait wakes `late_ms` after its end.
  void sound(int hz, int ms, double late_ms) {
    speaker::tone(hz, now_ms);
    speaker::waited(ms);
    advance(ms + late_ms);
    speaker::off();
  }
  void frame() {
    advance(1000.0 / 30);
    speaker::presented(now_ms);
  }
};

TEST(WebSpeaker, LiveTonesLastAsAskedThoughTheWaitsWakeLate) {
  Page page;
  speaker::start_live(kRate, kFrames, page.now_ms);
  std::vector<tone_analysis::Expected> expected;
  int run = 0;
  auto cue = [&](const std::vector<std::pair<int, int>>& tones, double late_ms) {
    ++run;
    double start = page.now_ms;
    for (const auto& [hz, ms] : tones) {
      expected.push_back({start, hz, static_cast<double>(ms), run});
      page.sound(hz, ms, late_ms);
      start += ms;
    }
    page.frame();
  };
  page.frame();
  cue({{400, 20}}, 0.3);
  cue({{400, 20}, {1000, 30}}, 1.2);  // a shot and a hit in one frame
  cue({{100, 5}, {150, 5}, {200, 5}, {250, 5}, {300, 5}, {350, 5}, {400, 5}}, 1.0);  // a rising run
  page.frame();
  cue({{700, 5}}, 4.0);  // a wait that wakes a whole timer step late
  for (int i = 0; i < 10; ++i) page.frame();

  tone_analysis::Options options;
  const auto segments = tone_analysis::find_segments(page.played, kRate, options);
  std::vector<std::string> report;
  const bool ok = tone_analysis::check(segments, expected, kRate, options, &report);
  std::string text;
  for (const auto& line : report) text += line + "\n";
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(speaker::late_changes(), 0u);
  EXPECT_EQ(speaker::lost_changes(), 0u);
}

// Nothing sounding, the page stops its stream; seconds later a cue starts it
// again, its callbacks coming back a little after: the tone sounds at once
// in the first buffers played, as long as asked (not stamped on the clock
// that went on while the stream stood still).
TEST(WebSpeaker, AToneAfterTheStreamRestedSoundsAsSoonAsItPlaysAgain) {
  Page page;
  speaker::start_live(kRate, kFrames, page.now_ms);
  for (int i = 0; i < 4; ++i) page.frame();
  EXPECT_TRUE(speaker::quiet());

  speaker::resting();
  page.now_ms += 3000;                         // the stream stands still
  page.next_callback_ms = page.now_ms + 30.0;  // and plays again 30 ms after the cue asks
  const auto resumed = static_cast<double>(page.played.size());
  speaker::tone(400, page.now_ms);
  EXPECT_FALSE(speaker::quiet());
  speaker::waited(20);
  page.advance(20.5);
  speaker::off();
  for (int i = 0; i < 6; ++i) page.frame();
  EXPECT_TRUE(speaker::quiet());

  const auto segments = tone_analysis::find_segments(page.played, kRate, tone_analysis::Options{});
  ASSERT_FALSE(segments.empty());
  const tone_analysis::Segment& last = segments.back();
  const double lead = kFrames + kRate * 4.0 / 1000;  // a buffer and the margin
  EXPECT_GE(last.start, resumed);
  EXPECT_LE(last.start, resumed + lead + kFrames) << "the tone waited for the clock, not for the stream";
  EXPECT_NEAR(last.end - last.start, kRate * 20.0 / 1000, kRate * 0.5 / 1000);
  EXPECT_EQ(speaker::late_changes(), 0u);
}

}  // namespace
