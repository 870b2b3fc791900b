// SPDX-License-Identifier: MIT
#include "platform/web/web_speaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/say.h"
#include "platform/common/beeper.h"
#include "platform/common/speaker_timeline.h"
#include "platform/platform.h"

namespace platform::web_speaker {
namespace {

// Beyond one buffer: how late the page may run its audio callback. It runs
// on the page's main thread, between the game's turns and the browser's
// own work, so later than an audio thread would.
constexpr double kMarginMs = 4.0;
constexpr double kFrameMs = 1000.0 / kFrameRate;

enum class Mode { silent, live, recorded };

struct Speaker {
  Mode mode = Mode::silent;
  speaker_timeline::Timeline timeline;
  beeper::Voice voice;
  bool lost_said = false;  // the first lost change was told on the console
  // live: where the callback was at its last run, and when
  std::int64_t published = 0;
  double published_ms = 0;
  bool rests = false;  // the page has stopped its stream
  // recorded: the virtual clock in samples and what has been rendered
  std::int64_t clock = 0;
  std::int64_t last_present = -1;
  std::vector<float> recording;
};

Speaker& s() {
  static Speaker speaker;
  return speaker;
}

std::int64_t samples(double ms) { return beeper::samples_for_ms(ms, s().timeline.rate); }

// The sample that the stream is rendering now. Live: the callback's last
// position plus the time since (bounded, should the callback stall).
std::int64_t stream_now(double now_ms) {
  const Speaker& sp = s();
  if (sp.mode == Mode::recorded) return sp.clock;
  if (sp.rests) return sp.voice.position;
  return sp.published + samples(std::clamp(now_ms - sp.published_ms, 0.0, 250.0));
}

// Renders the recording up to the virtual clock.
void record_to_clock() {
  Speaker& sp = s();
  const std::int64_t have = static_cast<std::int64_t>(sp.recording.size());
  if (sp.clock <= have) return;
  sp.recording.resize(static_cast<std::size_t>(sp.clock));
  beeper::render(sp.timeline.queue, sp.voice, sp.recording.data() + have, static_cast<int>(sp.clock - have),
                 1);
}

// A change lost to a full queue (the page's audio stopped taking them) is
// told once on the console.
void tell_lost() {
  Speaker& sp = s();
  if (sp.timeline.lost == 0 || sp.lost_said) return;
  sp.lost_said = true;
  skylance::say("speaker changes lost (the audio stopped taking them)");
}

}  // namespace

void start_live(int rate, int buffer_frames, double now_ms) {
  Speaker& sp = s();
  if (sp.mode != Mode::silent) return;
  const int r = rate > 0 ? rate : kRecordRate;
  sp.voice = beeper::make_voice(r);
  sp.published = 0;
  sp.published_ms = now_ms;
  speaker_timeline::start_live(sp.timeline, r, buffer_frames + beeper::samples_for_ms(kMarginMs, r), 0);
  sp.mode = Mode::live;
}

bool live() { return s().mode == Mode::live; }

void start_recording() {
  Speaker& sp = s();
  sp.voice = beeper::make_voice(kRecordRate);
  sp.clock = 0;
  speaker_timeline::start_virtual(sp.timeline, kRecordRate, sp.clock);
  sp.mode = Mode::recorded;
}

bool recording() { return s().mode == Mode::recorded; }
const std::vector<float>& recorded() { return s().recording; }

void tone(int hz, double now_ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::silent) return;
  speaker_timeline::tone(sp.timeline, hz, stream_now(now_ms));
  tell_lost();
}

void off() {
  Speaker& sp = s();
  if (sp.mode == Mode::silent) return;
  speaker_timeline::off(sp.timeline);
  tell_lost();
}

void waited(int ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::silent || ms <= 0) return;
  speaker_timeline::waited(sp.timeline, ms);
  if (sp.mode == Mode::recorded) {
    sp.clock += samples(ms);
    record_to_clock();
  }
}

void presented(double now_ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::silent) return;
  if (sp.mode == Mode::recorded) {
    // One presentation every 1/30 s at the earliest, waits counted in.
    const std::int64_t frame = samples(kFrameMs);
    if (sp.last_present >= 0) sp.clock = std::max(sp.clock, sp.last_present + frame);
    sp.last_present = sp.clock;
    record_to_clock();
  }
  speaker_timeline::presented(sp.timeline, stream_now(now_ms));
}

void render_live(float* out, int frames, double now_ms) {
  Speaker& sp = s();
  if (sp.mode != Mode::live) {
    std::fill(out, out + std::max(frames, 0), 0.0f);
    return;
  }
  sp.rests = false;
  sp.published = sp.voice.position;
  sp.published_ms = now_ms;
  beeper::render(sp.timeline.queue, sp.voice, out, frames, 1);
}

bool quiet() {
  const Speaker& sp = s();
  // The low-pass memories below a thousandth of the level: silence.
  constexpr float kSettled = 1e-3f;
  beeper::Change next{};
  return sp.mode == Mode::live && sp.voice.hz == 0 && std::fabs(sp.voice.stage1) < kSettled &&
         std::fabs(sp.voice.stage2) < kSettled && !beeper::peek(sp.timeline.queue, &next);
}

void resting() {
  Speaker& sp = s();
  if (sp.mode == Mode::live) sp.rests = true;
}

std::uint64_t late_changes() { return s().voice.late_changes; }
std::uint64_t lost_changes() { return s().timeline.lost; }

}  // namespace platform::web_speaker
