#include "platform/web/web_speaker.h"

#include <algorithm>

#include "platform/common/beeper.h"
#include "platform/platform.h"

namespace platform::web_speaker {
namespace {

constexpr double kMarginMs = 4.0;     // beyond one buffer: how late the page may run the callback
constexpr double kRunSlackMs = 8.0;   // headroom that the overshoot of a run's waits eats into
constexpr double kMaxSlackMs = 30.0;  // the headroom grows no further
constexpr double kFrameMs = 1000.0 / kFrameRate;

enum class Mode { silent, live, recorded };

struct Speaker {
  Mode mode = Mode::silent;
  int rate = kRecordRate;
  beeper::Queue queue;
  beeper::Voice voice;
  // The timeline, in thousandths of a sample so that milliseconds add up
  // exactly at any rate.
  std::int64_t cursor_milli = 0;
  std::int64_t last_change = 0;
  int hz = 0;
  bool in_run = false;  // switched off and no presentation since: the next tone may continue a run
  // live: where the callback was at its last run, and when
  std::int64_t published = 0;
  double published_ms = 0;
  std::int64_t lead = 0;
  std::int64_t slack = 0;
  std::int64_t slack_min = 0;
  std::int64_t slack_max = 0;
  // recorded: the virtual clock in samples and what has been rendered
  std::int64_t clock = 0;
  std::int64_t last_present = -1;
  std::vector<float> recording;
};

Speaker& s() {
  static Speaker speaker;
  return speaker;
}

std::int64_t samples(double ms) { return static_cast<std::int64_t>(ms * s().rate / 1000.0 + 0.5); }
std::int64_t cursor() { return s().cursor_milli / 1000; }
void set_cursor(std::int64_t sample) { s().cursor_milli = sample * 1000; }

// The sample that the live stream is rendering now: the callback's last
// position plus the time since (bounded, should the callback stall).
std::int64_t stream_now(double now_ms) {
  const Speaker& sp = s();
  return sp.published + samples(std::clamp(now_ms - sp.published_ms, 0.0, 250.0));
}

// The first sample that a change may still be stamped with.
std::int64_t earliest(double now_ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::recorded) return sp.clock;
  return stream_now(now_ms) + sp.lead;
}

void queue_change(int hz) {
  Speaker& sp = s();
  const std::int64_t at = cursor();
  if (beeper::push(sp.queue, beeper::Change{at, hz})) sp.last_change = at;
  sp.hz = hz;
}

// Renders the recording up to the virtual clock.
void record_to_clock() {
  Speaker& sp = s();
  const std::int64_t have = static_cast<std::int64_t>(sp.recording.size());
  if (sp.clock <= have) return;
  sp.recording.resize(static_cast<std::size_t>(sp.clock));
  beeper::render(sp.queue, sp.voice, sp.recording.data() + have, static_cast<int>(sp.clock - have), 1);
}

}  // namespace

void start_live(int rate, int buffer_frames, double now_ms) {
  Speaker& sp = s();
  if (sp.mode != Mode::silent) return;
  sp.rate = rate > 0 ? rate : kRecordRate;
  beeper::clear(sp.queue);
  sp.voice = beeper::make_voice(sp.rate);
  sp.lead = buffer_frames + samples(kMarginMs);
  sp.slack_min = samples(kRunSlackMs);
  sp.slack_max = samples(kMaxSlackMs);
  sp.slack = sp.slack_min;
  sp.hz = 0;
  sp.published = 0;
  sp.published_ms = now_ms;
  set_cursor(sp.lead + sp.slack);
  sp.mode = Mode::live;
}

bool live() { return s().mode == Mode::live; }

void start_recording() {
  Speaker& sp = s();
  sp.rate = kRecordRate;
  beeper::clear(sp.queue);
  sp.voice = beeper::make_voice(sp.rate);
  sp.mode = Mode::recorded;
}

bool recording() { return s().mode == Mode::recorded; }
const std::vector<float>& recorded() { return s().recording; }

void tone(int hz, double now_ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::silent || hz <= 0 || hz == sp.hz) return;
  const std::int64_t first = earliest(now_ms);
  if (cursor() < first) {
    // Inside a run this means the waits overshot by more than the
    // headroom: there is a gap now, and more headroom for what follows.
    if (sp.in_run && sp.mode == Mode::live) sp.slack = std::min(sp.slack + (first - cursor()), sp.slack_max);
    set_cursor(sp.mode == Mode::live ? first + sp.slack : first);
  }
  queue_change(hz);
}

void off() {
  Speaker& sp = s();
  if (sp.mode == Mode::silent || sp.hz == 0) return;
  queue_change(0);
  sp.in_run = true;
}

void waited(int ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::silent || ms <= 0) return;
  sp.cursor_milli += static_cast<std::int64_t>(ms) * sp.rate;
  if (sp.mode == Mode::recorded) {
    sp.clock += samples(ms);
    record_to_clock();
  }
}

void presented(double now_ms) {
  Speaker& sp = s();
  if (sp.mode == Mode::recorded) {
    // One presentation every 1/30 s at the earliest, waits counted in.
    const std::int64_t frame = samples(kFrameMs);
    if (sp.last_present >= 0) sp.clock = std::max(sp.clock, sp.last_present + frame);
    sp.last_present = sp.clock;
    record_to_clock();
    sp.in_run = false;
    if (sp.hz == 0 && cursor() < sp.clock) set_cursor(sp.clock);
    return;
  }
  if (sp.mode != Mode::live || sp.hz != 0) return;
  sp.in_run = false;
  sp.slack = std::max(sp.slack - samples(0.25), sp.slack_min);
  const std::int64_t now = stream_now(now_ms);
  const std::int64_t target = now + sp.lead + sp.slack;
  // With the speaker idle the timeline follows the stream, but never moves
  // before a change already queued.
  if (cursor() < now + sp.lead || cursor() > target) set_cursor(std::max(target, sp.last_change));
}

void render_live(float* out, int frames, double now_ms) {
  Speaker& sp = s();
  if (sp.mode != Mode::live) {
    std::fill(out, out + std::max(frames, 0), 0.0f);
    return;
  }
  sp.published = sp.voice.position;
  sp.published_ms = now_ms;
  beeper::render(sp.queue, sp.voice, out, frames, 1);
}

std::uint64_t late_changes() { return s().voice.late_changes; }

}  // namespace platform::web_speaker
