// SPDX-License-Identifier: MIT
// The speaker's timeline: the game's speaker requests (tone, off, the
// cues' waits, the presentations) turned into tone changes stamped with
// their sample on the audio's own clock, for the beeper to render
// (platform/common/beeper). Both back ends that play sound keep one: the
// window build (SDL audio) and the web page (Web Audio). They tell it where
// their stream is ("now", the sample that the stream is playing at the
// call); nothing here knows a device or a clock.
//
// The cursor is the sample at which the next change takes effect. A wait
// moves it on by exactly its length, so a tone lasts exactly as long as the
// game waited and the tones of a run stand back to back: a tone stands at
// the frame's start plus the waits before it, on the game's clock
// (platform/common/frame_pacer.h), where the waits are counted and not
// slept.
//
// Live, a device renders ahead of the game: a change must be stamped at
// least `lead` samples (one buffer plus the callback's lateness) after the
// present sample, or it lands in a buffer already rendered. A tone that
// would start before that (the speaker was idle, or a run's sleeps
// overshot so much that the stream caught up) moves the cursor to that
// earliest sample plus some headroom, so that the overshoot of the sleeps
// in a run does not catch up with the stream:
//  - kRunSlackMs at first, less where a long buffer leaves no room for it
//    under kMaxStartDelayMs, but never under kLeastSlackMs;
//  - when a run catches up all the same (a gap, on a loaded machine), the
//    headroom grows by the shortfall, up to a start delay (lead plus
//    headroom) of kMaxStartDelayMs, and shrinks back by kSlackDecayMs at
//    every presentation with the speaker off;
//  - at a presentation with the speaker off, a cursor that ran ahead of the
//    lead plus the headroom (an audio clock slower than the game's) is drawn
//    back, and one that fell behind the lead is brought up to it; never
//    before a change already queued.
// On a virtual clock (a recording made at the game's own pace) nothing
// renders ahead: no lead and no headroom, every change at its very sample.
#pragma once

#include <cstdint>

#include "platform/common/beeper.h"
#include "platform/platform.h"

namespace platform::speaker_timeline {

// The rules, the same for every back end (platform/common/README.md):
// - the first headroom: a run of ten 5 ms tones stays back to back while
//   each of its waits overshoots by less than about 0.9 ms;
constexpr double kRunSlackMs = 8.0;
// - lead and headroom reach at most one frame at 30 frames a second: a
//   frame's cues are asked during its update and its picture is shown as
//   soon as the update is done (platform/common/frame_pacer.h), so a tone
//   starts no later than a frame after it was asked, close to its picture;
constexpr double kMaxStartDelayMs = 1000.0 / platform::kFrameRate;
// - where a long buffer takes up that whole delay, headroom all the same,
//   or every run would break up at its first late wake-up;
constexpr double kLeastSlackMs = 2.0;
// - headroom grown after a run fell behind goes back by this much at each
//   presentation with the speaker off: within 3 s, slowly enough that a
//   machine that stays loaded keeps it.
constexpr double kSlackDecayMs = 0.25;

struct Timeline {
  beeper::Queue queue;  // the stamped changes, game thread -> renderer
  int rate = 48000;
  std::int64_t cursor_milli = 0;  // the cursor in thousandths of a sample: milliseconds add up exactly
  std::int64_t last_change = 0;   // sample of the latest change queued
  int hz = 0;                     // what the speaker was last asked to sound (0 = off)
  std::int64_t lead = 0;          // samples after "now" that a change needs at least
  std::int64_t slack = 0;         // samples of headroom beyond the lead where a tone starts afresh
  std::int64_t slack_min = 0;
  std::int64_t slack_max = 0;
  std::int64_t slack_decay = 0;
  bool in_run = false;     // switched off and no presentation since: the next tone may continue a run
  std::uint64_t lost = 0;  // changes lost to a full queue
};

// Starts afresh with an empty queue (only while the renderer is not
// running), the stream at sample `now`. Live: a device renders ahead on its
// own clock, `lead` samples at most.
void start_live(Timeline& timeline, int rate, std::int64_t lead, std::int64_t now);
// On a virtual clock: the renderer never runs ahead of "now".
void start_virtual(Timeline& timeline, int rate, std::int64_t now);

// The game's requests; `now` is the stream's present sample at the call.
void tone(Timeline& timeline, int hz, std::int64_t now);  // hz <= 0 or the sounding pitch: nothing
void off(Timeline& timeline);
void waited(Timeline& timeline, int ms);  // the game's wait of ms milliseconds (a cue's length)
void presented(Timeline& timeline, std::int64_t now);

// The sample at which the next change would take effect.
std::int64_t cursor(const Timeline& timeline);

}  // namespace platform::speaker_timeline
