// SPDX-License-Identifier: MIT
#include "platform/common/frame_pacer.h"

#include <algorithm>

namespace platform::pacing {

// Keeps the frame rhythm by arithmetic on absolute counter ticks, with present_then_wait passing
// one FrameClock through the other functions in order: start it if new, take the deadline, sleep,
// begin the next frame.
FrameClock make_clock(std::int64_t ticks_per_second, int frames_per_second) {
  FrameClock c;
  c.period = ticks_per_second / frames_per_second;
  c.tolerance = c.period / 8;
  return c;
}

void count_wait(FrameClock& clock, std::int64_t ticks) {
  if (ticks > 0) clock.waited += ticks;
}

std::int64_t frame_time(const FrameClock& clock) { return clock.start + clock.waited; }

std::int64_t deadline(const FrameClock& clock) { return clock.start + std::max(clock.period, clock.waited); }

void begin_next(FrameClock& clock, std::int64_t woke) {
  const std::int64_t due = deadline(clock);
  // At 1000 ticks and 30 frames a second the period is 33 and the tolerance 4: with a deadline of
  // 33, waking at 37 starts the next frame at 33, waking at 38 starts it at 38.
  clock.start = woke <= due + clock.tolerance ? due : woke;
  clock.waited = 0;
}

void start_if_new(FrameClock& clock, std::int64_t shown) {
  if (clock.started) return;
  clock.start = shown;
  clock.started = true;
}

std::int64_t present_then_wait(FrameClock& clock, ShownFrames& shown, PresentSteps& steps) {
  if (shown.any) {
    const std::int64_t earliest = shown.last + clock.period / 2;
    if (steps.now() < earliest) steps.sleep_until(earliest);
  }
  steps.show();
  shown.last = steps.now();
  shown.any = true;
  start_if_new(clock, shown.last);
  const std::int64_t due = deadline(clock);
  steps.sleep_until(due);
  const std::int64_t woke = steps.now();
  begin_next(clock, woke);
  steps.serve_keyboard();
  return woke - due;
}

}  // namespace platform::pacing
