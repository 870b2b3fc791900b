#include "platform/common/frame_pacer.h"

namespace platform::pacing {

FramePacer make_pacer(std::int64_t ticks_per_second, int frames_per_second) {
  FramePacer p;
  p.period = ticks_per_second / frames_per_second;
  return p;
}

std::int64_t ticks_to_wait(const FramePacer& p, std::int64_t now) {
  if (!p.started || now >= p.deadline) return 0;
  return p.deadline - now;
}

void frame_shown(FramePacer& p, std::int64_t now) {
  const std::int64_t next = p.started ? p.deadline + p.period : now + p.period;
  // Behind by a whole frame or more (a long pause, a dragged window): start
  // counting from this frame instead of rushing the next ones.
  p.deadline = next <= now ? now + p.period : next;
  p.started = true;
}

}  // namespace platform::pacing
