// SPDX-License-Identifier: MIT
// The speaker's synthesiser, rendered headless: tones last exactly as many
// samples as asked, back to back, at the exact pitch, whatever the buffer
// size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/common/beeper.h"

namespace {

using platform::beeper::Change;
using platform::beeper::Queue;
using platform::beeper::Voice;

constexpr int kRate = 48000;

// Renders `frames` samples in buffers of `chunk` frames, mono.
std::vector<float> render_all(Queue& queue, Voice& voice, int frames, int chunk) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += chunk) {
    const int n = std::min(chunk, frames - done);
    platform::beeper::render(queue, voice, out.data() + done, n, 1);
  }
  return out;
}

// Queues make_sound(hz, ms) calls one after the other from sample `start`,
// the way the game's speaker timeline stamps them: tone at t, off at t + ms,
// the next tone at that same sample.
void queue_run(Queue& queue, std::int64_t start, const std::vector<std::pair<int, double>>& tones) {
  std::int64_t at = start;
  for (const auto& [hz, ms] : tones) {
    ASSERT_TRUE(platform::beeper::push(queue, Change{at, hz}));
    at += platform::beeper::samples_for_ms(ms, kRate);
    ASSERT_TRUE(platform::beeper::push(queue, Change{at, 0}));
  }
}

// Lengths of the runs of samples of one sign (zeros end a run and are not
// counted), in order.
std::vector<int> sign_runs(const std::vector<float>& samples) {
  std::vector<int> runs;
  int sign = 0;
  for (float s : samples) {
    const int now = s > 0.0f ? 1 : (s < 0.0f ? -1 : 0);
    if (now != 0 && now == sign) {
      ++runs.back();
    } else if (now != 0) {
      runs.push_back(1);
    }
    sign = now;
  }
  return runs;
}

TEST(Beeper, SamplesForMillisecondsRoundsToTheNearestSample) {
  EXPECT_EQ(platform::beeper::samples_for_ms(5, 48000), 240);
  EXPECT_EQ(platform::beeper::samples_for_ms(30, 48000), 1440);
  EXPECT_EQ(platform::beeper::samples_for_ms(5, 44100), 221);  // 220.5 rounds up
  EXPECT_EQ(platform::beeper::samples_for_ms(20, 22050), 441);
}

TEST(Beeper, AToneSoundsExactlyBetweenItsTwoChanges) {
  // No low-pass: every sample is the plain square wave.
  Queue queue;
  Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
  queue_run(queue, 100, {{400, 5}});
  const std::vector<float> out = render_all(queue, voice, 1000, 1000);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  // 400 Hz at 48 kHz: half-waves of 60 samples, high first; 5 ms = 240 samples.
  for (int i = 100; i < 340; ++i) {
    const float expected = ((i - 100) / 60) % 2 == 0 ? 0.25f : -0.25f;
    ASSERT_EQ(out[i], expected) << i;
  }
  for (int i = 340; i < 1000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(voice.late_changes, 0u);
}

TEST(Beeper, RisingRunsStandBackToBackInAnyBufferSize) {
  // The seams of a run are edges: a new tone starts the half-wave opposite to
  // the one that sounded, so the half-waves of each tone can be counted.
  struct Case {
    std::vector<std::pair<int, double>> tones;
    std::vector<int> half_waves;  // sign runs, in samples
  };
  const std::vector<Case> cases = {
      // weapon level 2: 400, 500, 600 Hz x 5 ms
      {{{400, 5}, {500, 5}, {600, 5}}, {60, 60, 60, 60, 48, 48, 48, 48, 48, 40, 40, 40, 40, 40, 40}},
      // the boss's common shot: 150, 250, 350 Hz x 5 ms (each ends inside a half-wave)
      {{{150, 5}, {250, 5}, {350, 5}}, {160, 80, 96, 96, 48, 69, 68, 69, 34}},
      // 100 Hz for 5 ms is a single half-wave, then 200 Hz: still two tones
      {{{100, 5}, {200, 5}}, {240, 120, 120}},
  };
  for (const Case& c : cases) {
    for (int chunk : {1024, 512, 7, 1}) {
      Queue queue;
      Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
      queue_run(queue, 1000, c.tones);  // starts inside the first buffer
      const std::vector<float> out = render_all(queue, voice, 4096, chunk);
      std::vector<int> runs = sign_runs(out);
      // The box filter puts an in-between sample on edges that fall inside a
      // sample; it counts with the side it leans to, so allow one sample.
      ASSERT_EQ(runs.size(), c.half_waves.size()) << "chunk " << chunk;
      int total = 0;
      for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NEAR(runs[i], c.half_waves[i], 1) << "half-wave " << i << ", chunk " << chunk;
        total += runs[i];
      }
      EXPECT_EQ(total, 240 * static_cast<int>(c.tones.size())) << "chunk " << chunk;
      EXPECT_NE(out[1000], 0.0f);
      EXPECT_EQ(out[999], 0.0f);
      EXPECT_NE(out[1000 + total - 1], 0.0f);
      EXPECT_EQ(out[1000 + total], 0.0f);
      EXPECT_EQ(voice.late_changes, 0u);
    }
  }
}

TEST(Beeper, BufferSizeDoesNotChangeASingleSample) {
  auto render_with = [](int chunk) {
    Queue queue;
    Voice voice = platform::beeper::make_voice(kRate);
    queue_run(queue, 333, {{400, 20}, {1000, 30}, {100, 5}, {200, 5}, {300, 5}, {700, 5}});
    return render_all(queue, voice, 6000, chunk);
  };
  const std::vector<float> reference = render_with(6000);
  for (int chunk : {1024, 480, 64, 3}) EXPECT_EQ(render_with(chunk), reference) << "chunk " << chunk;
}

TEST(Beeper, PitchIsExactOverALongTone) {
  for (int hz : {100, 150, 440, 700, 1000, 3001}) {
    Queue queue;
    Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
    queue_run(queue, 0, {{hz, 2000}});
    const std::vector<float> out = render_all(queue, voice, 2 * kRate, 1024);
    // 2 s: exactly 2 * hz cycles, one high and one low half-wave each.
    EXPECT_EQ(sign_runs(out).size(), static_cast<std::size_t>(4 * hz)) << hz << " Hz";
    double sum = 0.0;
    for (float s : out) sum += s;
    EXPECT_NEAR(sum / static_cast<double>(out.size()), 0.0, 1e-4) << hz << " Hz";
  }
}

TEST(Beeper, LowPassSoftensEdgesAndStaysWithinTheVolume) {
  Queue queue;
  const float volume = 0.25f;
  Voice voice = platform::beeper::make_voice(kRate, volume);
  // Rapid changes, every pitch of the game and some beyond, up to just under
  // half the sample rate.
  std::vector<std::pair<int, double>> tones;
  for (int hz = 100; hz <= 1000; hz += 50) tones.push_back({hz, 5});
  tones.push_back({5000, 10});
  tones.push_back({23999, 10});
  tones.push_back({19, 30});
  queue_run(queue, 10, tones);
  const std::vector<float> out = render_all(queue, voice, kRate / 4, 1024);
  float peak = 0.0f;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, volume);
  EXPECT_GT(peak, 0.99f * volume);
  // The first edge is softened, then the level settles within a few samples.
  EXPECT_GT(out[10], 0.0f);
  EXPECT_LT(out[10], 0.8f * volume);
  EXPECT_GT(out[20], 0.99f * volume);

  // The same run in 16-bit samples stays within the volume as well.
  Queue queue16;
  Voice voice16 = platform::beeper::make_voice(kRate, volume);
  queue_run(queue16, 10, tones);
  std::vector<std::int16_t> out16(kRate / 4 * 2);
  platform::beeper::render(queue16, voice16, out16.data(), kRate / 4, 2);
  int peak16 = 0;
  for (std::size_t i = 0; i < out16.size(); i += 2) {
    ASSERT_EQ(out16[i], out16[i + 1]);  // both channels carry the speaker
    ASSERT_EQ(out16[i], static_cast<std::int16_t>(std::lround(out[i / 2] * 32767.0f)));
    peak16 = std::max(peak16, std::abs(static_cast<int>(out16[i])));
  }
  EXPECT_LE(peak16, static_cast<int>(volume * 32767.0f) + 1);
}

TEST(Beeper, PitchesAtOrAboveHalfTheRateAreSilent) {
  Queue queue;
  Voice voice = platform::beeper::make_voice(kRate);
  queue_run(queue, 0, {{24000, 10}, {30000, 10}});
  const std::vector<float> out = render_all(queue, voice, 2000, 512);
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST(Beeper, LateChangeIsAppliedAtOnceAndCounted) {
  Queue queue;
  Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
  std::vector<float> out(512);
  platform::beeper::render(queue, voice, out.data(), 512, 1);     // samples 0..511, silent
  ASSERT_TRUE(platform::beeper::push(queue, Change{100, 1000}));  // already past
  ASSERT_TRUE(platform::beeper::push(queue, Change{600, 0}));
  platform::beeper::render(queue, voice, out.data(), 512, 1);  // samples 512..1023
  EXPECT_EQ(out[0], 0.25f);  // the tone starts at the first sample not yet rendered
  EXPECT_NE(out[87], 0.0f);  // sample 599
  EXPECT_EQ(out[88], 0.0f);  // sample 600: off as asked
  EXPECT_EQ(voice.late_changes, 1u);
}

TEST(BeeperQueue, KeepsOrderAndRefusesWhenFull) {
  auto queue = std::make_unique<Queue>();
  for (std::size_t i = 0; i < platform::beeper::kQueueCapacity; ++i) {
    ASSERT_TRUE(platform::beeper::push(*queue, Change{static_cast<std::int64_t>(i), 1}));
  }
  EXPECT_FALSE(platform::beeper::push(*queue, Change{9999, 1}));
  Change change{};
  for (std::size_t i = 0; i < platform::beeper::kQueueCapacity; ++i) {
    ASSERT_TRUE(platform::beeper::peek(*queue, &change));
    ASSERT_EQ(change.at, static_cast<std::int64_t>(i));
    platform::beeper::pop(*queue);
  }
  EXPECT_FALSE(platform::beeper::peek(*queue, &change));
  EXPECT_TRUE(platform::beeper::push(*queue, Change{5, 2}));  // room again after wrapping
}

TEST(BeeperQueue, OneProducerAndOneConsumerOnTwoThreads) {
  auto queue = std::make_unique<Queue>();
  constexpr std::int64_t kCount = 200000;
  std::thread producer([&] {
    for (std::int64_t i = 0; i < kCount;) {
      if (platform::beeper::push(*queue, Change{i, static_cast<int>(i % 977) + 19})) ++i;
    }
  });
  std::int64_t expected = 0;
  std::int64_t out_of_order = 0;
  Change change{};
  while (expected < kCount) {
    if (!platform::beeper::peek(*queue, &change)) continue;
    if (change.at != expected || change.hz != static_cast<int>(expected % 977) + 19) ++out_of_order;
    platform::beeper::pop(*queue);
    ++expected;
  }
  producer.join();
  EXPECT_EQ(out_of_order, 0);
  EXPECT_FALSE(platform::beeper::peek(*queue, &change));
}

}  // namespace
