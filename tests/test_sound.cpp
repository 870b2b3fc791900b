// SPDX-License-Identifier: MIT
// Sound cues and chance.
#include <gtest/gtest.h>

#include <vector>

#include "game/chance.h"
#include "game/hooks.h"
#include "game/sound.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

using namespace skylance;
using platform::headless::ToneEvent;

// Pins scale_draw at the draws where its result steps up. The expected values are r * n / 32768
// with the fraction dropped: for n = 2000, r = 16 gives 32000 / 32768 = 0 and r = 17 gives 34000 /
// 32768 = 1. The largest draw, 32767, still gives n - 1, so n itself is never reached.
TEST(Chance, ResultsForChosenDraws) {
  struct Case {
    std::int16_t r, n, expected;
  };
  const Case cases[] = {
      {0, 2000, 0},        {16, 2000, 0}, {17, 2000, 1}, {32, 2000, 1}, {33, 2000, 2},
      {32767, 2000, 1999}, {32767, 1, 0}, {16383, 2, 0}, {16384, 2, 1}, {32767, 600, 599},
      {1638, 20, 0},       {1639, 20, 1}, {3276, 20, 1}, {3277, 20, 2},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(scale_draw(tc.r, tc.n), tc.expected) << "r=" << tc.r << " n=" << tc.n;
  }
}

// Counts over the whole 15-bit range how many draws give exactly 1, which fixes the odds of a
// one-in-n event. For n = 600 the draws 55 to 109 do, so 55 of 32768; rounding any other way would
// shift these counts.
TEST(Chance, HowManyDrawsGiveOne) {
  struct Case {
    std::int16_t n;
    int values_giving_one;
  };
  const Case cases[] = {{2000, 16}, {600, 55}, {20, 1638}, {40, 819}, {2, 16384}, {10, 3277}};
  for (const Case& tc : cases) {
    int count = 0;
    for (int r = 0; r < 32768; ++r) count += scale_draw(static_cast<std::int16_t>(r), tc.n) == 1;
    EXPECT_EQ(count, tc.values_giving_one) << "n=" << tc.n;
  }
}

TEST(Chance, DrawsStayInRangeAndRepeatWithTheSeed) {
  seed_random(1234);
  std::vector<std::int16_t> first;
  bool seen[9] = {};
  // The two kinds of draw alternate, so the replay below has to alternate them too. The ASSERTs
  // come before seen[v] because a value out of range would index past the array.
  for (int i = 0; i < 5000; ++i) {
    const std::int16_t v = random(9);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 9);
    seen[v] = true;
    first.push_back(v);
    const std::int16_t r = draw15();
    ASSERT_GE(r, 0);
  }
  for (bool s : seen) EXPECT_TRUE(s);
  seed_random(1234);
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(random(9), first[i]) << i;
    // Result unused, but the draw must be taken: without it the sequence falls out of step with
    // the first pass from the second value on.
    draw15();
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(random(1), 0);
}

TEST(Chance, RandomizeTakesTheClocksLow16Bits) {
  platform::headless::reset();
  platform::headless::set_calendar_seconds(0x12345678u);
  randomize();
  const std::int16_t a = draw15();
  seed_random(0x5678u);
  EXPECT_EQ(draw15(), a);
  // A fixed seed takes the place of the clock in randomize(), so b must equal the first draw after
  // seed_random(99).
  fix_random_seed(99);
  randomize();
  const std::int16_t b = draw15();
  unfix_random_seed();
  seed_random(99);
  EXPECT_EQ(draw15(), b);
  platform::headless::reset();
}

// A cue takes its full time even when silent: 20 ms + 5 ms moves the virtual clock by 25,000 us in
// both passes, so switching the sound off does not speed up the game.
TEST(Cues, WaitWithSoundOnOrOff) {
  for (int sound : {1, 0}) {
    platform::headless::reset();
    sw_sound = static_cast<std::int16_t>(sound);
    make_sound(300, 20);
    make_sound(400, 5);
    EXPECT_EQ(platform::headless::clock_us(), 25'000) << "sound " << sound;
    const std::vector<ToneEvent>& log = platform::headless::tone_log();
    if (sound) {
      // Each cue logs two events, its pitch and then 0 at its end, hence four for two cues.
      // ASSERT, because the lines below index the log.
      ASSERT_EQ(log.size(), 4u);
      EXPECT_EQ(log[0].hz, 300);
      EXPECT_EQ(log[0].clock_us, 0);
      EXPECT_EQ(log[1].hz, 0);
      EXPECT_EQ(log[1].clock_us, 20'000);
      EXPECT_EQ(log[2].hz, 400);
      EXPECT_EQ(log[2].clock_us, 20'000) << "the next cue follows at once";
      EXPECT_EQ(log[3].clock_us, 25'000);
    } else {
      for (const ToneEvent& e : log) EXPECT_EQ(e.hz, 0) << "no tone with the sound off";
    }
  }
  // The last pass left this global at 0; later tests in the same process would inherit it.
  sw_sound = 1;
  platform::headless::reset();
}

std::vector<int> pitches(const std::vector<ToneEvent>& log) {
  std::vector<int> hz;
  for (const ToneEvent& e : log) hz.push_back(e.hz);
  return hz;
}

TEST(Cues, MachineLogsOnlyTheTonesSinceTheLastPresentation) {
  namespace headless = platform::headless;
  headless::reset();
  sw_sound = 1;
  std::vector<std::vector<int>> heard;  // the log as each presentation's hook sees it
  // The hook runs inside present(), before the log is emptied, so it still sees the tones of the
  // frame just ending. The second present() below has no cue before it and records an empty list.
  headless::set_present_hook(
      [&](const headless::Presentation&) { heard.push_back(pitches(headless::tone_log())); });
  make_sound(300, 20);
  platform::present();
  platform::present();
  make_sound(400, 5);
  make_sound(500, 5);
  platform::present();
  EXPECT_EQ(heard, (std::vector<std::vector<int>>{{300, 0}, {}, {400, 0, 500, 0}}));
  EXPECT_TRUE(headless::tone_log().empty());

  // However long the run, the log holds the current frame's tones only.
  headless::set_present_hook(nullptr);
  for (int i = 0; i < 100'000; ++i) {
    make_sound(1000, 1);
    platform::present();
  }
  make_sound(700, 1);
  EXPECT_EQ(pitches(headless::tone_log()), (std::vector<int>{700, 0}));

  // Asked to keep it, the machine keeps every request from then on.
  headless::keep_tone_log(true);
  // The 700 Hz cue was still in the log when keeping was switched on, so it survives this
  // presentation and stands before 800.
  platform::present();
  make_sound(800, 1);
  platform::present();
  EXPECT_EQ(pitches(headless::tone_log()), (std::vector<int>{700, 0, 800, 0}));
  headless::reset();
  make_sound(900, 1);
  platform::present();
  EXPECT_TRUE(headless::tone_log().empty()) << "a fresh machine keeps nothing";
  headless::reset();
}

}  // namespace
