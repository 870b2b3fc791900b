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

void frame_put_on_screen(FramePacer& p, std::int64_t now) {
  if (p.started && p.deadline - now >= p.period / 2) return;
  p.deadline = now + p.period;
  p.started = true;
}

std::int64_t present_then_wait(FramePacer& p, PresentSteps& steps) {
  steps.show();
  frame_put_on_screen(p, steps.now());
  const std::int64_t deadline = p.deadline;
  steps.sleep_until(deadline);
  const std::int64_t woke = steps.now();
  frame_shown(p, woke);
  steps.serve_keyboard();
  return woke - deadline;
}

}  // namespace platform::pacing
