// SPDX-License-Identifier: MIT
#include "platform/common/beeper.h"

#include <cmath>
#include <numbers>

namespace platform::beeper {

bool push(Queue& queue, Change change) {
  const std::uint64_t pushed = queue.pushed.load(std::memory_order_relaxed);
  const std::uint64_t popped = queue.popped.load(std::memory_order_acquire);
  if (pushed - popped >= kQueueCapacity) return false;
  queue.slots[pushed % kQueueCapacity] = change;
  queue.pushed.store(pushed + 1, std::memory_order_release);
  return true;
}

bool peek(const Queue& queue, Change* change) {
  const std::uint64_t popped = queue.popped.load(std::memory_order_relaxed);
  const std::uint64_t pushed = queue.pushed.load(std::memory_order_acquire);
  if (popped == pushed) return false;
  *change = queue.slots[popped % kQueueCapacity];
  return true;
}

void pop(Queue& queue) {
  const std::uint64_t popped = queue.popped.load(std::memory_order_relaxed);
  queue.popped.store(popped + 1, std::memory_order_release);
}

void clear(Queue& queue) {
  queue.pushed.store(0, std::memory_order_relaxed);
  queue.popped.store(0, std::memory_order_relaxed);
}

Voice make_voice(int rate, float volume, double cutoff_hz) {
  Voice voice;
  voice.rate = rate > 0 ? rate : 48000;
  voice.volume = volume;
  voice.smoothing = cutoff_hz > 0.0
                        ? static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutoff_hz / voice.rate))
                        : 1.0f;
  return voice;
}

std::int64_t samples_for_ms(double ms, int rate) { return std::llround(ms * rate / 1000.0); }

namespace {

// Takes every change due at the voice's current sample. All changes at one
// sample count as one: "off, then 500 Hz" at the same instant (the seam
// between two tones of a rising run) is a plain change of pitch.
void take_changes(Queue& queue, Voice& voice) {
  Change change{};
  bool changed = false;
  const bool was_sounding = voice.hz > 0;
  const std::int64_t half = voice.rate;
  // The level of the half-wave that has just sounded.
  const bool was_high = voice.phase > 0 && voice.phase <= half;
  while (peek(queue, &change) && change.at <= voice.position) {
    if (change.at < voice.position) ++voice.late_changes;
    voice.hz = change.hz > 0 ? change.hz : 0;
    changed = true;
    pop(queue);
  }
  if (!changed) return;
  if (voice.hz == 0 || !was_sounding) {
    voice.phase = 0;
  } else {
    voice.phase = was_high ? half : 0;
  }
}

// The next sample before low-pass: the mean of the square wave over the span
// of one sample.
float next_raw_sample(Voice& voice) {
  const std::int64_t half = voice.rate;
  const std::int64_t cycle = 2 * half;
  const std::int64_t step = 2 * static_cast<std::int64_t>(voice.hz);
  if (voice.hz <= 0 || step >= half) return 0.0f;
  const std::int64_t start = voice.phase;
  const std::int64_t end = start + step;
  double high = 0.0;  // fraction of the sample spent in the high half-wave
  if (start < half) {
    high = end <= half ? 1.0 : static_cast<double>(half - start) / static_cast<double>(step);
  } else {
    high = end <= cycle ? 0.0 : static_cast<double>(end - cycle) / static_cast<double>(step);
  }
  voice.phase = end >= cycle ? end - cycle : end;
  return static_cast<float>((2.0 * high - 1.0) * voice.volume);
}

float low_pass(Voice& voice, float x) {
  voice.stage1 += voice.smoothing * (x - voice.stage1);
  voice.stage2 += voice.smoothing * (voice.stage1 - voice.stage2);
  // Keep the decay after a tone out of the slow denormal range.
  if (std::fabs(voice.stage1) < 1e-12f) voice.stage1 = 0.0f;
  if (std::fabs(voice.stage2) < 1e-12f) voice.stage2 = 0.0f;
  return voice.stage2;
}

template <typename Emit>
void render_samples(Queue& queue, Voice& voice, int frames, Emit emit) {
  Change next{};
  bool have_next = peek(queue, &next);
  for (int i = 0; i < frames; ++i) {
    // A change pushed while this buffer renders is taken as soon as it is seen.
    if (!have_next) have_next = peek(queue, &next);
    if (have_next && next.at <= voice.position) {
      take_changes(queue, voice);
      have_next = peek(queue, &next);
    }
    emit(i, low_pass(voice, next_raw_sample(voice)));
    ++voice.position;
  }
}

}  // namespace

void render(Queue& queue, Voice& voice, float* out, int frames, int channels) {
  render_samples(queue, voice, frames, [&](int i, float value) {
    for (int c = 0; c < channels; ++c) out[i * channels + c] = value;
  });
}

void render(Queue& queue, Voice& voice, std::int16_t* out, int frames, int channels) {
  render_samples(queue, voice, frames, [&](int i, float value) {
    const long scaled = std::lround(value * 32767.0f);
    const auto sample =
        static_cast<std::int16_t>(scaled > 32767 ? 32767 : (scaled < -32767 ? -32767 : scaled));
    for (int c = 0; c < channels; ++c) out[i * channels + c] = sample;
  });
}

}  // namespace platform::beeper
