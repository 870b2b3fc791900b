// SPDX-License-Identifier: MIT
// The speaker of the window build: the speaker's timeline
// (platform/common/speaker_timeline) stamps each change with its sample and
// queues it; the audio callback renders it at that sample
// (platform/common/beeper). What is left here is the device: opening it,
// the callback, and where the stream is as seen from the game thread.
//
// The timeline is tied to the real clock through the callback: each call
// publishes which sample it is about to render and when. A change must be
// stamped at least one buffer (plus a margin for the audio thread's
// lateness) after the stream's present sample, or the callback may already
// have rendered past it. With the window build's 10 ms buffers a tone
// sounds 12 to 20 ms after it was asked for; with buffers of 1024 frames
// (21 ms), 23 to 31 ms.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "base/say.h"
#include "platform/common/beeper.h"
#include "platform/common/speaker_timeline.h"
#include "platform/platform.h"
#include "platform/sdl/settings_file.h"

namespace platform::sdl_audio {
namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedFrames = 480;  // 10 ms per buffer at 48 kHz
// Beyond one buffer: how late SDL's audio thread may run the callback. It
// runs at a high priority as soon as the device wants the buffer, so 2 ms
// is plenty, and every ms here adds to the start delay of every tone.
constexpr double kThreadMarginMs = 2.0;

// What the callback publishes for the game thread: the first sample of the
// buffer it is rendering and the performance counter at that moment. A
// sequence count (odd while writing) keeps the pair consistent.
struct StreamClock {
  std::atomic<std::uint32_t> sequence{0};
  std::atomic<std::int64_t> position{0};
  std::atomic<std::uint64_t> ticks{0};
};

struct Speaker {
  SDL_AudioDeviceID device = 0;
  bool open = false;
  bool tried = false;  // open() was called (and failed, where open is false)
  int rate = kWantedRate;
  int channels = 1;
  SDL_AudioFormat format = AUDIO_S16SYS;

  speaker_timeline::Timeline timeline;  // the game thread's; its queue goes to the callback
  beeper::Voice voice;                  // the callback's own
  StreamClock clock;
};

Speaker& speaker() {
  static Speaker s;
  return s;
}

void publish(StreamClock& clock, std::int64_t position, std::uint64_t ticks) {
  const std::uint32_t seq = clock.sequence.load(std::memory_order_relaxed);
  clock.sequence.store(seq + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  clock.position.store(position, std::memory_order_relaxed);
  clock.ticks.store(ticks, std::memory_order_relaxed);
  clock.sequence.store(seq + 2, std::memory_order_release);
}

void read_clock(const StreamClock& clock, std::int64_t* position, std::uint64_t* ticks) {
  for (;;) {
    const std::uint32_t before = clock.sequence.load(std::memory_order_acquire);
    *position = clock.position.load(std::memory_order_relaxed);
    *ticks = clock.ticks.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint32_t after = clock.sequence.load(std::memory_order_relaxed);
    if (before == after && (before & 1u) == 0) return;
  }
}

void SDLCALL fill(void* user, Uint8* stream, int len) {
  Speaker& s = *static_cast<Speaker*>(user);
  publish(s.clock, s.voice.position, SDL_GetPerformanceCounter());
  if (s.format == AUDIO_F32SYS) {
    const int frames = len / static_cast<int>(sizeof(float)) / s.channels;
    beeper::render(s.timeline.queue, s.voice, reinterpret_cast<float*>(stream), frames, s.channels);
  } else {
    const int frames = len / static_cast<int>(sizeof(std::int16_t)) / s.channels;
    beeper::render(s.timeline.queue, s.voice, reinterpret_cast<std::int16_t*>(stream), frames, s.channels);
  }
}

// The sample that the stream is playing now, as seen from the game thread.
std::int64_t stream_now(const Speaker& s) {
  std::int64_t position = 0;
  std::uint64_t ticks = 0;
  read_clock(s.clock, &position, &ticks);
  const std::uint64_t now = SDL_GetPerformanceCounter();
  const double elapsed =
      now > ticks ? static_cast<double>(now - ticks) / static_cast<double>(SDL_GetPerformanceFrequency())
                  : 0.0;
  // A stalled audio thread does not let the estimate run away.
  const double bounded = elapsed < 0.25 ? elapsed : 0.25;
  return position + static_cast<std::int64_t>(bounded * s.rate);
}

}  // namespace

bool open() {
  Speaker& s = speaker();
  if (s.tried) return s.open;
  s.tried = true;  // a missing device leaves the speaker silent; no retrying on every tone
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    skylance::say("no sound: %s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kWantedRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kWantedFrames;
  // SKYLANCE_AUDIO_FRAMES asks for another buffer size (64 to 4096 frames),
  // to try the speaker with the long buffers some systems impose.
  if (const char* frames = SDL_getenv("SKYLANCE_AUDIO_FRAMES")) {
    const int n = SDL_atoi(frames);
    if (n >= 64 && n <= 4096) wanted.samples = static_cast<Uint16>(n);
  }
  wanted.callback = fill;
  wanted.userdata = &s;
  SDL_AudioSpec got{};
  // The rate may differ from what was asked (the synthesiser renders at any
  // rate); SDL converts format and channels, and keeps the buffer size that
  // was asked for. (Letting the device change the buffer size made SDL's
  // dummy driver hand the callback a longer length than its buffer.)
  s.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (s.device == 0) {
    skylance::say("no sound: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  s.rate = got.freq;
  s.channels = got.channels;
  s.format = got.format;
  s.voice = beeper::make_voice(s.rate, static_cast<float>(settings_file::current().volume) / 100.0f);
  publish(s.clock, 0, SDL_GetPerformanceCounter());
  speaker_timeline::start_live(s.timeline, s.rate,
                               got.samples + beeper::samples_for_ms(kThreadMarginMs, s.rate), 0);
  s.open = true;
  SDL_PauseAudioDevice(s.device, 0);
  return true;
}

void close() {
  Speaker& s = speaker();
  s.tried = false;
  if (!s.open) return;
  SDL_CloseAudioDevice(s.device);  // waits for the callback to finish
  s.device = 0;
  s.open = false;
  if (s.timeline.lost > 0)
    skylance::say("%llu speaker changes lost", static_cast<unsigned long long>(s.timeline.lost));
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void set_volume(int percent) {
  Speaker& s = speaker();
  if (!s.open) return;
  SDL_LockAudioDevice(s.device);
  s.voice.volume = static_cast<float>(percent) / 100.0f;
  SDL_UnlockAudioDevice(s.device);
}

void tone(int hz) {
  Speaker& s = speaker();
  if (s.open) speaker_timeline::tone(s.timeline, hz, stream_now(s));
}

void off() {
  Speaker& s = speaker();
  if (s.open) speaker_timeline::off(s.timeline);
}

void waited(int ms) {
  Speaker& s = speaker();
  if (s.open) speaker_timeline::waited(s.timeline, ms);
}

void presented() {
  Speaker& s = speaker();
  if (s.open) speaker_timeline::presented(s.timeline, stream_now(s));
}

}  // namespace platform::sdl_audio

// ---- platform.h ---------------------------------------------------------------

namespace platform {

void speaker_tone(int hz) {
  if (hz <= 18) return;
  sdl_audio::open();
  sdl_audio::tone(hz);
}

void speaker_off() { sdl_audio::off(); }

}  // namespace platform
