// SPDX-License-Identifier: MIT
// The PC speaker as a synthesiser: a square wave whose every change of pitch
// (or switch-off) is an event stamped with the sample at which it happens.
//
// The game thread pushes changes into a single-producer, single-consumer
// queue; the audio callback renders them, each at its own sample, so a tone
// lasts exactly as many samples as its two changes lie apart, however long
// the audio buffers are. Nothing here knows about SDL: the window build's
// callback and the tests render the very same samples.
//
// The wave:
//  - a phase accumulator in whole numbers (one cycle = 2 * rate steps, the
//    phase moves 2 * hz steps per sample), so the pitch is exact and does not
//    drift over a long tone;
//  - each sample is the mean of the square wave over that sample's span, so
//    edges between samples come out as an in-between value instead of
//    jittering by a sample;
//  - every change restarts the phase: the new tone begins a fresh half-wave
//    at once, of the level opposite to the one that was sounding (high after
//    silence). So every change of pitch is an edge in the stream and a short
//    tone never hides inside its neighbour's half-wave;
//  - two gentle one-pole low-pass stages take the harshness out of the edges;
//    being averages of their input they never overshoot the volume;
//  - off is silence (0). Pitches at or above half the sample rate cannot be
//    represented and sound as silence too.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::beeper {

constexpr float kDefaultVolume = 0.25f;      // of full scale: a moderate level
constexpr double kDefaultCutoffHz = 5000.0;  // of each low-pass stage

// One change of the speaker: from sample `at` on it sounds `hz` (0 = off).
struct Change {
  std::int64_t at;
  int hz;
};

// Single producer (the game thread), single consumer (the audio callback).
// Changes must be pushed in order of `at`.
constexpr std::size_t kQueueCapacity = 1024;  // a power of two

struct Queue {
  std::array<Change, kQueueCapacity> slots{};
  std::atomic<std::uint64_t> pushed{0};  // written only by the producer
  std::atomic<std::uint64_t> popped{0};  // written only by the consumer
};

// Producer side: false (and nothing queued) when the queue is full.
bool push(Queue& queue, Change change);

// Consumer side: the oldest change not yet taken, if any.
bool peek(const Queue& queue, Change* change);
void pop(Queue& queue);

// Empties the queue. Only while neither side is running.
void clear(Queue& queue);

// The renderer's state; owned by the consumer.
struct Voice {
  int rate = 48000;               // samples per second
  float volume = kDefaultVolume;  // peak level, 0..1 of full scale
  float smoothing = 1.0f;         // coefficient of each low-pass stage (1 = none)
  std::int64_t position = 0;      // the sample number of the next sample rendered
  int hz = 0;                     // what is sounding, 0 = off
  std::int64_t phase = 0;         // 0 .. 2 * rate - 1; the high half-wave is 0 .. rate - 1
  float stage1 = 0.0f;            // low-pass memories
  float stage2 = 0.0f;
  std::uint64_t late_changes = 0;  // changes whose sample had already been rendered
};

// A silent voice at sample 0. cutoff_hz <= 0 turns the low-pass off.
Voice make_voice(int rate, float volume = kDefaultVolume, double cutoff_hz = kDefaultCutoffHz);

// Renders the next `frames` samples (samples voice.position onwards), taking
// every queued change whose sample falls among them and applying it at that
// sample. A change whose sample lies before voice.position is applied at
// once (and counted in late_changes). Each sample is written to all
// `channels` channels of the interleaved buffer.
void render(Queue& queue, Voice& voice, float* out, int frames, int channels);
void render(Queue& queue, Voice& voice, std::int16_t* out, int frames, int channels);

// Number of samples in ms milliseconds at the given rate, rounded to the
// nearest sample (5 ms at 48000 Hz is 240).
std::int64_t samples_for_ms(double ms, int rate);

}  // namespace platform::beeper
