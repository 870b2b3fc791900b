// SPDX-License-Identifier: MIT
#include "platform/common/frame_pacer.h"

namespace platform::pacing {

FramePacer make_pacer(std::int64_t ticks_per_second, int frames_per_second) {
  FramePacer p;
  p.period = ticks_per_second / frames_per_second;
  p.tolerance = p.period / 8;
  return p;
}

std::int64_t ticks_to_wait(const FramePacer& p, std::int64_t now) {
  if (!p.started || now >= p.deadline) return 0;
  return p.deadline - now;
}

void frame_shown(FramePacer& p, std::int64_t now) {
  const bool on_time = p.started && now <= p.deadline + p.tolerance;
  p.deadline = (on_time ? p.deadline : now) + p.period;
  p.started = true;
}

std::int64_t present_then_wait(FramePacer& p, ShownFrames& shown, PresentSteps& steps) {
  if (shown.any) {
    const std::int64_t earliest = shown.last + p.period / 2;
    if (steps.now() < earliest) steps.sleep_until(earliest);
  }
  steps.show();
  shown.last = steps.now();
  shown.any = true;
  const std::int64_t deadline = shown.last + ticks_to_wait(p, shown.last);
  steps.sleep_until(deadline);
  const std::int64_t woke = steps.now();
  const std::int64_t late = woke - (p.started ? p.deadline : deadline);
  frame_shown(p, woke);
  steps.serve_keyboard();
  return late;
}

}  // namespace platform::pacing
