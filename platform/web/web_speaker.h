// SPDX-License-Identifier: MIT
// The speaker of the web page: the window build's square wave, volume and
// low-pass (platform/common/beeper), rendered in the WebAssembly module and
// played through Web Audio.
//
// As in the window build, the speaker's timeline
// (platform/common/speaker_timeline) stamps each change with its sample, so
// a tone lasts exactly as long as the game waited and the tones of a run
// stand back to back. This file tells it where the stream is, and renders.
//
// Two clocks can drive the timeline:
//  - live: the page's audio callback renders the samples and publishes how
//    far it has got; changes are stamped at least one audio buffer (plus a
//    margin) after that, so that none lands in a buffer already rendered.
//    Browsers allow sound only after a user gesture: until live sound has
//    started the speaker is silent (the game's waits still count).
//  - recorded (for tests): the game's own pace on a virtual clock, one
//    presentation every 1/30 s and each wait its length, as the headless
//    machine keeps it; every sample is rendered into a recording that the
//    page hands to the test.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::web_speaker {

constexpr int kRecordRate = 48000;

// Live sound through the page's audio callback at `rate` samples a second,
// which renders `buffer_frames` at a time.
void start_live(int rate, int buffer_frames, double now_ms);
bool live();

// Recording on the virtual clock instead (before the game starts).
void start_recording();
bool recording();
const std::vector<float>& recorded();

// now_ms: the page's clock (performance.now()) at the call.
void tone(int hz, double now_ms);  // the caller has already dropped requests of 18 Hz or less
void off();
void waited(int ms);            // the game's wait of ms milliseconds (a cue's length)
void presented(double now_ms);  // the game presented a frame

// The live audio callback: the next `frames` samples into `out`; `now_ms`
// is the page's clock (performance.now()) when it runs.
void render_live(float* out, int frames, double now_ms);

// Live and nothing to play: the speaker off, its low-pass settled, no change
// waiting. The page may then stop its audio stream (so that the browser's
// audio threads rest) and start it again when this no longer holds.
bool quiet();
// The page has stopped its stream: until the callback runs again, changes
// are stamped from the next sample it will render, not from the clock.
void resting();

// Changes that came too late for their sample (rendered at once instead).
std::uint64_t late_changes();
// Changes lost to a full queue (the first one is told on the console).
std::uint64_t lost_changes();

}  // namespace platform::web_speaker
