// SPDX-License-Identifier: MIT
// The speaker's timeline on a stream of its own: an audio device that
// renders whole buffers ahead of the game, the game's waits that wake a
// little late, presentations. Every change must land at the sample the
// rules give, never in a buffer already rendered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/common/beeper.h"
#include "platform/common/speaker_timeline.h"

namespace {

namespace timeline = platform::speaker_timeline;
using platform::beeper::Change;

constexpr int kRate = 48000;
constexpr std::int64_t kMargin = 96;           // 2 ms: how late the device may run its callback
constexpr std::int64_t kRunSlack = 384;        // 8 ms
constexpr std::int64_t kMaxStartDelay = 1600;  // 33.3 ms, one frame

// A device that renders `frames` samples per callback, the callback for
// samples k * frames onwards running when the stream plays sample k * frames;
// "now" is the sample the stream plays. The square wave without low-pass, so
// that every sample shows where the changes fell.
struct Stream {
  std::unique_ptr<timeline::Timeline> t = std::make_unique<timeline::Timeline>();
  platform::beeper::Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
  int frames;
  std::int64_t now = 0;
  std::vector<float> played;

  explicit Stream(int buffer_frames) : frames(buffer_frames) {
    timeline::start_live(*t, kRate, frames + kMargin, 0);
  }
  void advance(double ms) {
    const std::int64_t until = now + static_cast<std::int64_t>(ms * kRate / 1000.0);
    while (static_cast<std::int64_t>(played.size()) <= until) {
      const std::size_t at = played.size();
      played.resize(at + static_cast<std::size_t>(frames));
      platform::beeper::render(t->queue, voice, played.data() + at, frames, 1);
    }
    now = until;
  }
  // The game's make_sound: the wait wakes `late_ms` after its end.
  void sound(int hz, int ms, double late_ms) {
    timeline::tone(*t, hz, now);
    timeline::waited(*t, ms);
    advance(ms + late_ms);
    timeline::off(*t);
  }
  void frame(double ms = 1000.0 / 30) {
    advance(ms);
    timeline::presented(*t, now);
  }
};

// What the stream must sound like: the same wave with the changes at the
// given samples, rendered in one go.
std::vector<float> rendered(const std::vector<Change>& changes, std::size_t length) {
  auto queue = std::make_unique<platform::beeper::Queue>();
  for (const Change& c : changes) EXPECT_TRUE(platform::beeper::push(*queue, c));
  platform::beeper::Voice voice = platform::beeper::make_voice(kRate, 0.25f, 0.0);
  std::vector<float> out(length);
  platform::beeper::render(*queue, voice, out.data(), static_cast<int>(length), 1);
  return out;
}

// Every change queued and not yet rendered, in order.
std::vector<Change> queued(timeline::Timeline& t) {
  std::vector<Change> changes;
  Change c{};
  while (platform::beeper::peek(t.queue, &c)) {
    changes.push_back(c);
    platform::beeper::pop(t.queue);
  }
  return changes;
}

TEST(SpeakerTimeline, AFiveMillisecondCueLandsOnItsExactSamples) {
  struct Case {
    const char* what;
    bool live;
    int rate;
    std::int64_t now;
    std::int64_t first;               // the sample of the first tone
    std::vector<std::int64_t> seams;  // after the first: where each 5 ms tone ends
  };
  const std::vector<Case> cases = {
      // 10 ms buffers: the lead (480 + 96) plus the first headroom (384).
      {"live, 48 kHz", true, 48000, 0, 960, {240, 480, 720}},
      {"live, later", true, 48000, 10000, 10960, {240, 480, 720}},
      // 5 ms is 220.5 samples: the seams fall on 220, 441, 661, never drifting.
      {"live, 44.1 kHz", true, 44100, 0, 576 + 353, {220, 441, 661}},
      // Nothing renders ahead: the first tone at the very sample asked.
      {"virtual clock", false, 48000, 5000, 5000, {240, 480, 720}},
  };
  for (const Case& c : cases) {
    auto t = std::make_unique<timeline::Timeline>();
    if (c.live) {
      timeline::start_live(*t, c.rate, 480 + 96, c.now);
    } else {
      timeline::start_virtual(*t, c.rate, c.now);
    }
    for (int hz : {400, 500, 600}) {  // weapon level 2
      timeline::tone(*t, hz, c.now);
      timeline::waited(*t, 5);
      timeline::off(*t);
    }
    const std::vector<Change> want = {{c.first, 400},
                                      {c.first + c.seams[0], 0},
                                      {c.first + c.seams[0], 500},
                                      {c.first + c.seams[1], 0},
                                      {c.first + c.seams[1], 600},
                                      {c.first + c.seams[2], 0}};
    const std::vector<Change> got = queued(*t);
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].at, want[i].at) << c.what << ", change " << i;
      EXPECT_EQ(got[i].hz, want[i].hz) << c.what << ", change " << i;
    }
    EXPECT_EQ(t->lost, 0u) << c.what;
  }
}

TEST(SpeakerTimeline, CuesAcrossBufferBoundariesSoundExactlyAsStamped) {
  // The boss's rare shot (ten tones of 5 ms) and a hit, asked at various
  // moments of a buffer; the waits wake late by less than the headroom.
  struct Case {
    int frames;
    double late_ms;
  };
  // Buffers of 2048 frames (43 ms) leave only the least headroom (2 ms).
  for (const Case& c : {Case{480, 0.3}, Case{1024, 0.3}, Case{1024, 0.6}, Case{64, 0.5}, Case{2048, 0.1}}) {
    // Asked right after a presentation (the game's frame logic takes well
    // under a millisecond), or later than the headroom after it.
    for (double offset_ms : {0.0, 0.7, 9.9, 15.7, 26.0}) {
      Stream s(c.frames);
      s.frame();
      const std::int64_t presented = s.now;
      s.advance(offset_ms);
      const std::int64_t asked = s.now;
      for (int hz = 100; hz <= 1000; hz += 100) s.sound(hz, 5, c.late_ms);
      s.sound(1000, 30, c.late_ms);
      for (int i = 0; i < 4; ++i) s.frame();

      const std::int64_t lead = c.frames + kMargin;
      const std::int64_t headroom = std::min(kRunSlack, std::max<std::int64_t>(kMaxStartDelay - lead, 96));
      // The presentation put the cursor a lead and the headroom ahead; a cue
      // asked within the headroom after it keeps that place, a later one
      // starts as far from its own asking.
      std::int64_t at = presented + lead + headroom;
      if (at < asked + lead) at = asked + lead + headroom;
      std::vector<Change> changes;
      for (int hz = 100; hz <= 1000; hz += 100) {
        changes.push_back({at, hz});
        at += 240;
        changes.push_back({at, 0});
      }
      changes.push_back({at, 1000});
      changes.push_back({at + 1440, 0});
      const std::vector<float> want = rendered(changes, s.played.size());
      std::size_t first_difference = 0;
      while (first_difference < want.size() && want[first_difference] == s.played[first_difference])
        ++first_difference;
      EXPECT_EQ(first_difference, want.size())
          << c.frames << " frames, asked at sample " << asked << " (" << offset_ms << " ms into a frame)";
      EXPECT_EQ(s.voice.late_changes, 0u) << c.frames << " frames";
    }
  }
}

TEST(SpeakerTimeline, APresentationLateOrEarlyMovesOnlyAnIdleSpeaker) {
  Stream s(480);
  s.frame();
  // A tone that sounds across a presentation keeps its end where the wait put it.
  timeline::tone(*s.t, 400, s.now);
  const std::int64_t start = timeline::cursor(*s.t);
  timeline::waited(*s.t, 20);
  timeline::presented(*s.t, s.now + 4800);  // even one that comes 100 ms late
  EXPECT_EQ(timeline::cursor(*s.t), start + 960);
  timeline::off(*s.t);

  // The game stood still for half a second (a dragged window): at the next
  // presentation the cursor follows the stream, and the next cue sounds a
  // lead and the headroom after it, not in a buffer long rendered.
  s.frame(500);
  EXPECT_EQ(timeline::cursor(*s.t), s.now + 480 + kMargin + kRunSlack);
  const std::int64_t asked = s.now;
  s.sound(1000, 30, 0.2);
  s.frame();
  EXPECT_EQ(s.voice.late_changes, 0u);
  const std::int64_t at = asked + 480 + kMargin + kRunSlack;
  const std::vector<float> want =
      rendered({{start, 400}, {start + 960, 0}, {at, 1000}, {at + 1440, 0}}, s.played.size());
  EXPECT_EQ(s.played, want);

  // An audio clock slower than the game's leaves the cursor ahead: a
  // presentation draws it back, but never before the change last queued.
  timeline::tone(*s.t, 500, s.now);
  timeline::waited(*s.t, 200);  // the stream does not move meanwhile
  timeline::off(*s.t);
  const std::int64_t end = timeline::cursor(*s.t);
  timeline::presented(*s.t, s.now);
  EXPECT_EQ(timeline::cursor(*s.t), end);
  timeline::presented(*s.t, s.now + 9000);
  EXPECT_EQ(timeline::cursor(*s.t), std::max(end, s.now + 9000 + 480 + kMargin + kRunSlack));
  timeline::presented(*s.t, end);
  EXPECT_EQ(timeline::cursor(*s.t), end + 480 + kMargin + kRunSlack);
}

TEST(SpeakerTimeline, ARunThatFallsBehindGetsMoreHeadroomUpToAFrame) {
  Stream s(480);
  s.frame();
  // Waits that wake 2 ms late: the rare shot outruns 8 ms of headroom, and
  // the headroom grows by what it lacked, within a start delay of a frame.
  for (int hz = 100; hz <= 1000; hz += 100) s.sound(hz, 5, 2.0);
  const std::int64_t grown = s.t->slack;
  EXPECT_GT(grown, kRunSlack);
  EXPECT_LE(s.t->lead + grown, kMaxStartDelay);
  EXPECT_EQ(s.voice.late_changes, 0u);
  // Waits that wake 20 ms late (each tone's end comes too late for its
  // sample): the headroom stops at a start delay of a frame.
  for (int hz = 100; hz <= 1000; hz += 100) s.sound(hz, 5, 20.0);
  EXPECT_EQ(s.t->lead + s.t->slack, kMaxStartDelay);
  s.frame();
  // A run as late as the first now fits in the headroom: no more growth.
  const std::int64_t before = s.t->slack;
  for (int hz = 100; hz <= 1000; hz += 100) s.sound(hz, 5, 2.0);
  EXPECT_EQ(s.t->slack, before);
  // Presentations with the speaker off take the headroom back, 12 samples
  // (0.25 ms) each, to the first headroom and no further.
  s.frame();
  EXPECT_EQ(s.t->slack, std::max(before - 12, kRunSlack));
  for (int i = 0; i < 200; ++i) s.frame();
  EXPECT_EQ(s.t->slack, kRunSlack);
}

TEST(SpeakerTimeline, AFullQueueLosesChangesAndCountsThem) {
  auto t = std::make_unique<timeline::Timeline>();
  timeline::start_live(*t, kRate, 576, 0);
  // Nothing renders (a stalled device): the queue fills after 512 tones.
  const int tones = static_cast<int>(platform::beeper::kQueueCapacity) / 2 + 3;
  for (int i = 0; i < tones; ++i) {
    timeline::tone(*t, 100 + i % 2, 0);
    timeline::waited(*t, 5);
    timeline::off(*t);
  }
  EXPECT_EQ(t->lost, 6u);
  // The timeline went on as asked: the cursor is where the waits put it.
  EXPECT_EQ(timeline::cursor(*t), 960 + 240 * tones);
  // What was queued is every change of the first 512 tones, in order.
  const std::vector<Change> got = queued(*t);
  ASSERT_EQ(got.size(), platform::beeper::kQueueCapacity);
  EXPECT_EQ(got.back().at, 960 + 240 * 512);
  EXPECT_EQ(got.back().hz, 0);
  // Once the renderer takes them again, changes are queued again.
  timeline::tone(*t, 400, 0);
  EXPECT_EQ(t->lost, 6u);
  EXPECT_EQ(queued(*t).size(), 1u);
  // Starting afresh forgets the count.
  timeline::start_live(*t, kRate, 576, 0);
  EXPECT_EQ(t->lost, 0u);
}

}  // namespace
