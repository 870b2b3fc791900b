// SPDX-License-Identifier: MIT
// The game's clock: when each frame begins, when it is shown, and how long
// it lasts.
//
// Every frame has its own clock. It begins at the frame's start and moves
// on by the length of each sound cue's wait, which is counted there and
// not slept: the cue's tone is stamped at its place on that clock (the
// speaker's timeline), the keyboard is served, and the game goes on with
// its update at once. The frame is shown as soon as it is drawn, then the
// game sleeps until the frame's deadline: its start plus a period (1/30 s),
// or plus the waits it counted where they are longer. A frame whose cues
// take longer than a period lasts as long as its cues, and only then is the
// next one late. The next frame starts at the deadline.
//
// Deadlines are absolute times on a high-resolution counter, so the rate
// does not drift. A sleep that woke a little past its deadline (up to the
// tolerance) keeps the rhythm; a frame that comes later still (an update
// that took longer than its frame, a dragged window, a tab hidden) starts
// the count afresh from when it woke: the frames after it keep their full
// length instead of hurrying to make up the lost time.
//
// The window (platform/sdl/timing.cpp) and the page (platform/web/pacing.cpp)
// keep one each; the headless machine keeps the same rhythm on its virtual
// clock.
#pragma once

#include <cstdint>

namespace platform::pacing {

struct FrameClock {
  std::int64_t period = 0;     // counter ticks per frame
  std::int64_t tolerance = 0;  // lateness of a wake-up still counted as on time
  std::int64_t start = 0;      // when this frame began
  std::int64_t waited = 0;     // the ticks of the cues' waits counted in this frame
  bool started = false;        // false until the first frame is shown, and after a hold
};

// A clock for frames_per_second on a counter of ticks_per_second; a wake-up
// up to an eighth of a frame late keeps the rhythm.
FrameClock make_clock(std::int64_t ticks_per_second, int frames_per_second);

// A sound cue's wait of `ticks`: the frame's clock moves on, nothing sleeps.
void count_wait(FrameClock& clock, std::int64_t ticks);

// Where the frame's own clock stands: its start plus the waits counted.
std::int64_t frame_time(const FrameClock& clock);

// The frame's deadline, when the next one may begin: its start plus a
// period, or plus its waits where they are longer.
std::int64_t deadline(const FrameClock& clock);

// The next frame begins: at the deadline, where `woke` (when the sleep for
// it ended) is on time, else at `woke`.
void begin_next(FrameClock& clock, std::int64_t woke);

// A frame shown while the clock had not started (the first, or the first
// after a hold) began when it was shown.
void start_if_new(FrameClock& clock, std::int64_t shown);

// ---- a presentation: shown as soon as drawn ---------------------------------
//
// Draw, show, sleep until the deadline, serve the keyboard, back to the
// game. A key pressed during the sleep is read by the very next update,
// and the frame it makes is on the screen a compute time after the
// deadline, well before the following one. Every frame stays on the screen
// at least half a period (a refresh of a 60 Hz screen), never a glimpse:
// only a frame that follows one shown late may be held back that long.

struct ShownFrames {
  std::int64_t last = 0;  // when the last frame was put on the screen
  bool any = false;
};

// The steps of one presentation, each a service of the back end.
class PresentSteps {
 public:
  virtual std::int64_t now() = 0;                       // the counter
  virtual void show() = 0;                              // the frame just drawn, to the screen
  virtual void sleep_until(std::int64_t deadline) = 0;  // no earlier than deadline
  virtual void serve_keyboard() = 0;                    // keys waiting go to the game

 protected:
  ~PresentSteps() = default;
};

// One presentation: show, sleep until the frame's deadline, begin the next
// frame, serve the keyboard. Returns how late the sleep woke after the
// deadline, in ticks.
std::int64_t present_then_wait(FrameClock& clock, ShownFrames& shown, PresentSteps& steps);

}  // namespace platform::pacing
