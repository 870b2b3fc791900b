// SPDX-License-Identifier: MIT
// Time in the window build: the high-resolution counter, exact sleeps, and
// the game's clock of kFrameRate (platform.h) frames a second.
#pragma once

#include <cstdint>

namespace platform::timing {

// The counter's ticks since the first call.
std::int64_t now_ticks();
std::int64_t ticks_to_us(std::int64_t ticks);
std::int64_t us_to_ticks(std::int64_t us);

// Sleeps until the counter reaches `deadline`: one sleep up to shortly
// before it, then the last fraction of a millisecond on the clock.
void sleep_until(std::int64_t deadline);

// One presentation (platform/common/frame_pacer.h): `show` puts the frame
// just drawn on the screen, then the sleep until the frame's deadline, then
// `serve` hands the keys pressed meanwhile to the game. Returns how late
// the wait woke after its deadline, in microseconds.
std::int64_t show_then_wait(void (*show)(), void (*serve)());

// A sound cue's wait of `us` microseconds, counted on the frame's clock
// (platform/common/frame_pacer.h): the frame lasts at least as long as its
// waits, and nothing sleeps now.
void count_wait(std::int64_t us);

// Everything `times` as fast (a replay watched at speed 2 or 4): frames
// and the game's waits alike.
void set_speed(int times);
int speed();

// The rhythm starts afresh from the next frame shown (after the game was
// held).
void restart_rhythm();

}  // namespace platform::timing
