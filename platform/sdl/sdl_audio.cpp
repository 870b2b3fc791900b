// The speaker of the window build.
//
// The game thread keeps the speaker's own timeline, counted in audio
// samples: the cursor is the sample at which the next change of the speaker
// takes effect. waited(ms) moves it on by exactly ms, so a tone lasts exactly
// as long as the game waited and the next tone of a run begins at the very
// sample where the previous one ended, however much the real sleep
// overshot. Each change goes, stamped with its sample, through the
// synthesiser's lock-free queue to the audio callback, which renders it at
// that sample (platform/common/beeper).
//
// The timeline is tied to the real clock through the callback: each call
// publishes which sample it is about to render and when. A change must be
// stamped at least one buffer (plus a margin for the audio thread's
// lateness) after the stream's present sample, or the callback may already
// have rendered past it. A tone that would start before that (the speaker
// was idle, or a run's sleeps overshot so much that the timeline fell
// behind) moves the timeline forward to that earliest sample plus some
// headroom: 8 ms at first (less where long buffers leave no room under a
// start delay of 28 ms), so that the overshoot of the sleeps in a run does
// not catch up with the stream. Should a run catch up all the same (a gap,
// on a heavily loaded machine), the headroom grows by the shortfall, up to
// that start delay of 28 ms in all, and shrinks back by 0.25 ms per
// presented frame. With the window build's 10 ms buffers a tone sounds 12
// to 20 ms after it was asked for; with buffers of 1024 frames (21 ms), 23
// to 28 ms. At a presentation with the speaker off, a timeline that ran
// ahead of that (an audio clock slower than the system clock) is drawn
// back, but never before a change already queued.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "base/say.h"
#include "platform/common/beeper.h"
#include "platform/platform.h"
#include "platform/sdl/settings_file.h"

namespace platform::sdl_audio {
namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedFrames = 480;       // 10 ms per buffer at 48 kHz
constexpr double kThreadMarginMs = 2.0;  // beyond one buffer: the audio thread's lateness
constexpr double kLeastSlackMs = 2.0;
constexpr double kRunSlackMs = 8.0;        // headroom that a run's sleep overshoot eats into
constexpr double kMaxStartDelayMs = 28.0;  // the headroom grows no further than this start delay
constexpr double kSlackDecayMs = 0.25;     // per presentation, back towards kRunSlackMs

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

  beeper::Queue queue;  // game thread -> callback
  beeper::Voice voice;  // the callback's own
  StreamClock clock;

  // The game thread's timeline, in thousandths of a sample so that
  // milliseconds add up exactly at any rate.
  std::int64_t cursor_milli = 0;
  std::int64_t last_change = 0;  // sample of the latest change queued
  int hz = 0;                    // what the speaker was last asked to sound (0 = off)
  std::int64_t lead_min = 0;     // samples: the earliest a change may be stamped after the present sample
  std::int64_t slack = 0;        // samples of headroom beyond lead_min where a tone starts after catching up
  std::int64_t slack_min = 0;
  std::int64_t slack_max = 0;
  std::int64_t slack_decay = 0;
  bool in_run = false;        // switched off, and no presentation since: the next tone may continue a run
  std::uint64_t dropped = 0;  // changes lost to a full queue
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
    beeper::render(s.queue, s.voice, reinterpret_cast<float*>(stream), frames, s.channels);
  } else {
    const int frames = len / static_cast<int>(sizeof(std::int16_t)) / s.channels;
    beeper::render(s.queue, s.voice, reinterpret_cast<std::int16_t*>(stream), frames, s.channels);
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

std::int64_t cursor(const Speaker& s) { return s.cursor_milli / 1000; }

void set_cursor(Speaker& s, std::int64_t sample) { s.cursor_milli = sample * 1000; }

void queue_change(Speaker& s, int hz) {
  const std::int64_t at = cursor(s);
  if (beeper::push(s.queue, beeper::Change{at, hz})) {
    s.last_change = at;
  } else {
    ++s.dropped;
  }
  s.hz = hz;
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
  beeper::clear(s.queue);
  s.voice = beeper::make_voice(s.rate, static_cast<float>(settings_file::current().volume) / 100.0f);
  s.hz = 0;
  s.last_change = 0;
  s.dropped = 0;
  s.lead_min = got.samples + beeper::samples_for_ms(kThreadMarginMs, s.rate);
  // Long buffers leave less room for headroom under the start delay; a
  // buffer longer than about 25 ms cannot keep to it at all.
  s.slack_max = beeper::samples_for_ms(kMaxStartDelayMs, s.rate) - s.lead_min;
  s.slack_min = beeper::samples_for_ms(kRunSlackMs, s.rate);
  if (s.slack_min > s.slack_max) s.slack_min = s.slack_max;
  if (s.slack_min < beeper::samples_for_ms(kLeastSlackMs, s.rate))
    s.slack_min = beeper::samples_for_ms(kLeastSlackMs, s.rate);
  if (s.slack_max < s.slack_min) s.slack_max = s.slack_min;
  s.slack_decay = beeper::samples_for_ms(kSlackDecayMs, s.rate);
  s.slack = s.slack_min;
  s.in_run = false;
  publish(s.clock, 0, SDL_GetPerformanceCounter());
  set_cursor(s, s.lead_min + s.slack);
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
  if (s.dropped > 0) skylance::say("%llu speaker changes lost", static_cast<unsigned long long>(s.dropped));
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
  if (!s.open || hz <= 0 || hz == s.hz) return;
  // Too close to the present sample, the change could land in a buffer
  // already rendered: start the tone a fixed delay ahead instead. A run's
  // next tone normally finds the timeline well ahead and keeps its place.
  const std::int64_t now = stream_now(s);
  if (cursor(s) < now + s.lead_min) {
    // Inside a run this means the game's sleeps overshot by more than the
    // headroom: there is a gap now, and more headroom for what follows.
    if (s.in_run) {
      const std::int64_t grown = s.slack + (now + s.lead_min - cursor(s));
      s.slack = grown < s.slack_max ? grown : s.slack_max;
    }
    set_cursor(s, now + s.lead_min + s.slack);
  }
  queue_change(s, hz);
}

void off() {
  Speaker& s = speaker();
  if (!s.open || s.hz == 0) return;
  queue_change(s, 0);
  s.in_run = true;
}

void waited(int ms) {
  Speaker& s = speaker();
  if (!s.open || ms <= 0) return;
  s.cursor_milli += static_cast<std::int64_t>(ms) * s.rate;
}

void presented() {
  Speaker& s = speaker();
  if (!s.open || s.hz != 0) return;
  s.in_run = false;
  s.slack = s.slack - s.slack_decay > s.slack_min ? s.slack - s.slack_decay : s.slack_min;
  const std::int64_t now = stream_now(s);
  const std::int64_t target = now + s.lead_min + s.slack;
  if (cursor(s) < now + s.lead_min || cursor(s) > target) {
    set_cursor(s, target > s.last_change ? target : s.last_change);
  }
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
