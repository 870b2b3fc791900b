// When the next frame may be shown.
//
// Deadlines are absolute times on a high-resolution counter, one frame
// apart, so the rate does not drift. A frame that comes late (a long sound
// cue, a dragged window) is shown at once, and the count starts afresh from
// it: the frames after it keep their full length instead of hurrying to
// make up the lost time. Only the small lateness of a sleep that woke a
// little past its deadline is absorbed by the rhythm.
#pragma once

#include <cstdint>

namespace platform::pacing {

struct FramePacer {
  std::int64_t period = 0;     // counter ticks per frame
  std::int64_t tolerance = 0;  // lateness still counted as on time
  std::int64_t deadline = 0;   // the next frame's earliest time
  bool started = false;        // false until the first frame is shown
};

// A pacer for frames_per_second on a counter of ticks_per_second; frames
// up to an eighth of a frame late keep the rhythm.
FramePacer make_pacer(std::int64_t ticks_per_second, int frames_per_second);

// Ticks to wait at time `now` before the next frame may be shown (0: show it now).
std::int64_t ticks_to_wait(const FramePacer& p, std::int64_t now);

// A frame was shown at time `now`: sets the deadline of the one after it.
void frame_shown(FramePacer& p, std::int64_t now);

}  // namespace platform::pacing
