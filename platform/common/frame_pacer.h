// SPDX-License-Identifier: MIT
// When the next frame may be shown, and the order of a presentation.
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

// The wait for a frame ended at time `now` (where a frame is shown at its
// deadline, as in the web page, that is when it was shown): sets the
// deadline of the one after it.
void frame_shown(FramePacer& p, std::int64_t now);

// ---- the window build: shown as soon as drawn ----------------------------------
//
// The window shows a frame as soon as the game has drawn it and waits
// afterwards: draw, show, wait for the next deadline, serve the keyboard,
// back to the game. A key pressed during the wait is read by the very next
// update, and the frame it makes is on the screen a compute time after the
// deadline instead of a whole frame later. The deadlines are those of the
// rhythm above, and each frame's update begins at one, so the game's pace is
// what it was: a frame that held sound cues is shown that much later and the
// next one keeps its deadline. Only the next one's show may be held back a
// little: every frame stays on the screen at least half a period (a refresh
// of a 60 Hz screen), never a glimpse.

struct ShownFrames {
  std::int64_t last = 0;  // when the last frame was put on the screen
  bool any = false;
};

// The steps of one presentation, each a service of the back end.
class PresentSteps {
 public:
  virtual std::int64_t now() = 0;                       // the frame clock
  virtual void show() = 0;                              // the frame just drawn, to the screen
  virtual void sleep_until(std::int64_t deadline) = 0;  // no earlier than deadline
  virtual void serve_keyboard() = 0;                    // keys waiting go to the game

 protected:
  ~PresentSteps() = default;
};

// One presentation in the window's order: show, wait, serve the keyboard.
// Returns how late the wait woke after its deadline, in ticks.
std::int64_t present_then_wait(FramePacer& p, ShownFrames& shown, PresentSteps& steps);

}  // namespace platform::pacing
