// SPDX-License-Identifier: MIT
#include "platform/sdl/timing.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/common/frame_pacer.h"
#include "platform/platform.h"
#include "platform/sdl/punctual_sleep.h"

namespace platform::timing {
namespace {

// The system's sleeps wake a little late, so a sleep lasts until this much
// before its end and watches the clock for the rest. No yielding there: on
// a busy machine a yield can give the processor away for milliseconds.
constexpr std::int64_t kSpinUs = 100;

// One clock serves the whole process: show_then_wait, count_wait, set_speed and restart_rhythm all
// work on its `frames`, so a change made by one shows in the next presentation.
struct Clock {
  std::int64_t ticks_per_second = 0;
  std::uint64_t epoch = 0;
  pacing::FrameClock frames;
  pacing::ShownFrames shown;
  int speed = 1;
};

// Whichever function here runs first builds the clock, so the tick rate is set before any
// conversion divides by it.
Clock& clock_started() {
  static Clock c = [] {
    ask_for_punctual_wakeups();
    Clock fresh;
    fresh.ticks_per_second = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
    fresh.epoch = SDL_GetPerformanceCounter();
    fresh.frames = pacing::make_clock(fresh.ticks_per_second, kFrameRate);
    return fresh;
  }();
  return c;
}

}  // namespace

std::int64_t now_ticks() {
  const Clock& c = clock_started();
  return static_cast<std::int64_t>(SDL_GetPerformanceCounter() - c.epoch);
}

std::int64_t ticks_to_us(std::int64_t ticks) {
  const std::int64_t f = clock_started().ticks_per_second;
  // Whole seconds and the remainder are converted apart, so that a long run's ticks are not
  // multiplied by a million at once and overflow. At 10,000,000 ticks a second, 25,000,000 ticks
  // give 2,000,000 + 500,000 us.
  return ticks / f * 1'000'000 + ticks % f * 1'000'000 / f;
}

std::int64_t us_to_ticks(std::int64_t us) {
  const std::int64_t f = clock_started().ticks_per_second;
  return us / 1'000'000 * f + us % 1'000'000 * f / 1'000'000;
}

void sleep_until(std::int64_t deadline) {
  const std::int64_t left_us = ticks_to_us(deadline - now_ticks());
  // A deadline already past, or less than a microsecond ahead (the conversion drops fractions),
  // returns at once.
  if (left_us <= 0) return;
  // With 5,000 us left this sleeps 4,900; with 100 or less only the loop below waits.
  if (left_us > kSpinUs) std::this_thread::sleep_for(std::chrono::microseconds(left_us - kSpinUs));
  while (now_ticks() < deadline) {
  }
}

std::int64_t show_then_wait(void (*show)(), void (*serve)()) {
  struct Steps final : pacing::PresentSteps {
    void (*show_frame)();
    void (*serve_keys)();
    std::int64_t now() override { return now_ticks(); }
    void show() override { show_frame(); }
    // Without `timing::` the name would find this member, which would call itself without end.
    void sleep_until(std::int64_t deadline) override { timing::sleep_until(deadline); }
    void serve_keyboard() override { serve_keys(); }
  } steps;
  steps.show_frame = show;
  steps.serve_keys = serve;
  Clock& c = clock_started();
  return ticks_to_us(pacing::present_then_wait(c.frames, c.shown, steps));
}

void set_speed(int times) {
  Clock& c = clock_started();
  c.speed = times < 1 ? 1 : times;
  // The frame clock is replaced whole, so its rhythm begins anew, while `shown` carries on.
  c.frames = pacing::make_clock(c.ticks_per_second, kFrameRate * c.speed);
}

void count_wait(std::int64_t us) { pacing::count_wait(clock_started().frames, us_to_ticks(us)); }

int speed() { return clock_started().speed; }

void restart_rhythm() { clock_started().frames.started = false; }

}  // namespace platform::timing
