// SPDX-License-Identifier: MIT
#include "platform/common/speaker_timeline.h"

#include <algorithm>

namespace platform::speaker_timeline {
namespace {

void set_cursor(Timeline& t, std::int64_t sample) { t.cursor_milli = sample * 1000; }

void queue_change(Timeline& t, int hz) {
  const std::int64_t at = cursor(t);
  if (beeper::push(t.queue, beeper::Change{at, hz})) {
    t.last_change = at;
  } else {
    ++t.lost;
  }
  t.hz = hz;
}

void start(Timeline& t, int rate, std::int64_t now) {
  beeper::clear(t.queue);
  t.rate = rate > 0 ? rate : 48000;
  t.hz = 0;
  t.last_change = now;
  t.in_run = false;
  t.lost = 0;
}

}  // namespace

void start_live(Timeline& t, int rate, std::int64_t lead, std::int64_t now) {
  start(t, rate, now);
  t.lead = std::max<std::int64_t>(lead, 0);
  const std::int64_t least = beeper::samples_for_ms(kLeastSlackMs, t.rate);
  // Long buffers leave less room for headroom under the start delay; one
  // longer than the start delay itself keeps only the least headroom.
  t.slack_max = std::max(beeper::samples_for_ms(kMaxStartDelayMs, t.rate) - t.lead, least);
  t.slack_min = std::clamp(beeper::samples_for_ms(kRunSlackMs, t.rate), least, t.slack_max);
  t.slack_decay = beeper::samples_for_ms(kSlackDecayMs, t.rate);
  t.slack = t.slack_min;
  set_cursor(t, now + t.lead + t.slack);
}

void start_virtual(Timeline& t, int rate, std::int64_t now) {
  start(t, rate, now);
  t.lead = 0;
  t.slack = t.slack_min = t.slack_max = t.slack_decay = 0;
  set_cursor(t, now);
}

void tone(Timeline& t, int hz, std::int64_t now) {
  if (hz <= 0 || hz == t.hz) return;
  // Too close to the present sample, the change could land in a buffer
  // already rendered: start the tone the headroom beyond the lead instead.
  // A run's next tone normally finds the cursor well ahead and keeps its
  // place.
  const std::int64_t earliest = now + t.lead;
  if (cursor(t) < earliest) {
    // Inside a run this means the sleeps overshot by more than the
    // headroom: there is a gap now, and more headroom for what follows.
    if (t.in_run) t.slack = std::min(t.slack + (earliest - cursor(t)), t.slack_max);
    set_cursor(t, earliest + t.slack);
  }
  queue_change(t, hz);
}

void off(Timeline& t) {
  if (t.hz == 0) return;
  queue_change(t, 0);
  t.in_run = true;
}

void waited(Timeline& t, int ms) {
  if (ms > 0) t.cursor_milli += static_cast<std::int64_t>(ms) * t.rate;
}

void presented(Timeline& t, std::int64_t now) {
  if (t.hz != 0) return;
  t.in_run = false;
  t.slack = std::max(t.slack - t.slack_decay, t.slack_min);
  const std::int64_t target = now + t.lead + t.slack;
  if (cursor(t) < now + t.lead || cursor(t) > target) set_cursor(t, std::max(target, t.last_change));
}

std::int64_t cursor(const Timeline& t) { return t.cursor_milli / 1000; }

}  // namespace platform::speaker_timeline
