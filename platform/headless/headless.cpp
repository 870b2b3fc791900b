// SPDX-License-Identifier: MIT
#include "platform/headless/headless.h"

#include <array>
#include <ctime>

#include "platform/platform.h"

namespace platform {
namespace {

// Runs the platform interface on one in-memory Machine, with a virtual clock instead of real
// sleeps. Game calls and the test controls in the headless namespace meet in that shared state
// through m(). Scripted bytes leave the event list in deliver_due and reach the game's handler by
// way of deliver. A call to present closes a frame: it settles the clock, runs the hook, empties
// the tone log unless it is kept, feeds in generated and then scripted bytes, and checks the frame
// limit. Call reset before setting hooks, events or limits, since it drops them all.
void platform_own_keyboard_handler() {}

// Integer division gives 33333 us, so 30 paced frames take 999990 us, not a full second.
constexpr std::int64_t kFrameUs = 1'000'000 / kFrameRate;

// Room for the speaker requests of a busy frame (each cue is two), made up
// front so that the log's memory does not change during a run.
constexpr std::size_t kToneLogRoom = 256;

struct Machine {
  Machine() { tones.reserve(kToneLogRoom); }

  std::array<std::uint8_t, kScreenBytes> screen{};
  std::array<std::uint8_t, 768> palette{};
  int mode = 0;
  KeyboardHandler handler = platform_own_keyboard_handler;
  std::uint8_t port60 = 0;

  std::int64_t clock_us = 0;
  std::int64_t last_present_us = 0;
  bool pacing = true;
  std::uint64_t presented = 0;
  std::uint32_t waits = 0;  // waits since the last presentation
  std::int64_t frame_limit = -1;
  bool quit = false;
  std::uint32_t calendar = 0;
  bool calendar_set = false;
  int fatal_shown = 0;
  int loaded_calls = 0;

  std::vector<headless::KeyEvent> events;  // sorted by `at`, stable
  std::size_t next_event = 0;
  headless::KeySource source;
  std::function<void(const headless::Presentation&)> hook;
  std::function<void(std::uint8_t)> deliver_hook;
  std::function<void()> wait_hook;
  std::vector<headless::ToneEvent> tones;  // since the last presentation, or all when kept
  bool keep_tones = false;
  bool speaker_on = false;
};

// Built on first use and never moved, so pointers from screen_buffer stay valid for the whole run.
Machine& m() {
  static Machine machine;
  return machine;
}

void deliver(std::uint8_t byte) {
  // The handler takes no argument, so the byte must be at the port before the handler or the hook
  // runs.
  m().port60 = byte;
  if (m().deliver_hook) m().deliver_hook(byte);
  m().handler();
}

// Delivers every scripted byte that is due now.
void deliver_due() {
  Machine& mc = m();
  if (mc.handler == platform_own_keyboard_handler) return;  // nobody listens yet
  // The index moves on before deliver runs, so a handler that leads back here cannot get the same
  // byte twice.
  const std::size_t until = replay::due_until(mc.events, mc.next_event, mc.presented, mc.waits);
  while (mc.next_event < until) deliver(mc.events[mc.next_event++].byte);
}

}  // namespace

void set_video_mode(int mode) {
  if (mode == 0x13 || mode == 0x03) m().mode = mode;
}

std::uint8_t* screen_buffer() { return m().screen.data(); }

void present() {
  Machine& mc = m();
  if (mc.pacing) {
    const std::int64_t deadline = mc.last_present_us + kFrameUs;
    // The first presentation is not held back. After one at 0 us, a frame with 10 ms of waits is
    // stamped 33333, one with 50 ms is stamped 50000.
    if (mc.clock_us < deadline && mc.presented > 0) mc.clock_us = deadline;
  }
  mc.last_present_us = mc.clock_us;
  const headless::Presentation p{mc.presented, mc.clock_us, mc.screen.data(), mc.palette.data()};
  // Counted before the hook runs: inside it, p.number is 0 for the first presentation while
  // presentations_made() already gives 1.
  ++mc.presented;
  mc.waits = 0;
  if (mc.hook) mc.hook(p);
  if (!mc.keep_tones) mc.tones.clear();  // keeps its room
  if (mc.source && mc.handler != platform_own_keyboard_handler) {
    std::vector<std::uint8_t> bytes;
    mc.source(mc.presented, bytes);
    for (std::uint8_t b : bytes) deliver(b);
  }
  deliver_due();
  if (mc.frame_limit >= 0 && static_cast<std::int64_t>(mc.presented) >= mc.frame_limit) mc.quit = true;
}

void set_palette(const std::uint8_t rgb[768]) {
  for (int i = 0; i < 768; ++i) m().palette[i] = rgb[i] & 63;
}

KeyboardHandler install_keyboard_handler(KeyboardHandler handler) {
  Machine& mc = m();
  KeyboardHandler old = mc.handler;
  // Null stands for the platform's own handler, so the pointer handed back is never null and can
  // be installed again.
  mc.handler = handler ? handler : platform_own_keyboard_handler;
  deliver_due();
  return old;
}

std::uint8_t read_keyboard_port() { return m().port60; }

void end_of_interrupt() {}

void speaker_tone(int hz) {
  // A refused request is not logged either.
  if (hz <= 18) return;
  m().speaker_on = true;
  m().tones.push_back({m().clock_us, hz});
}

void speaker_off() {
  m().speaker_on = false;
  m().tones.push_back({m().clock_us, 0});
}

void wait_ms(int ms) {
  if (ms <= 0) return;
  Machine& mc = m();
  // Counted first, so the hook and the delivery see the number of the wait in progress, 1 for the
  // first of a frame. The clock moves last, so both still read the wait's start.
  ++mc.waits;
  if (mc.wait_hook) mc.wait_hook();
  deliver_due();  // what arrives during the wait is there when it ends
  // Widened before multiplying: from 2147484 ms on, the product no longer fits a 32-bit int.
  mc.clock_us += static_cast<std::int64_t>(ms) * 1000;
}

std::uint32_t calendar_seconds() {
  if (m().calendar_set) return m().calendar;
  return static_cast<std::uint32_t>(std::time(nullptr));
}

// Bytes at 0 have arrived when the handler was installed; anything due
// since arrives now.
void data_loaded() {
  ++m().loaded_calls;
  deliver_due();
}

bool quit_requested() { return m().quit; }

void show_fatal_message(const char*) { ++m().fatal_shown; }

namespace headless {

void reset() { m() = Machine{}; }

void set_key_events(std::vector<KeyEvent> events) {
  // Sorting lets next_event walk the list once. Nothing is delivered here: bytes already due wait
  // for the next call that serves the keyboard.
  replay::sort_by_position(events);
  m().events = std::move(events);
  m().next_event = 0;
}

void set_key_source(KeySource source) { m().source = std::move(source); }
void set_frame_limit(std::int64_t presentations) {
  m().frame_limit = presentations;
  // A limit already reached raises the request at once. A later, higher limit does not withdraw
  // it; reset does.
  if (presentations >= 0 && static_cast<std::int64_t>(m().presented) >= presentations) m().quit = true;
}
void set_present_hook(std::function<void(const Presentation&)> hook) { m().hook = std::move(hook); }
void set_calendar_seconds(std::uint32_t seconds) {
  m().calendar = seconds;
  m().calendar_set = true;
}

void set_deliver_hook(std::function<void(std::uint8_t)> hook) { m().deliver_hook = std::move(hook); }

void set_wait_hook(std::function<void()> hook) { m().wait_hook = std::move(hook); }
void set_pacing(bool on) { m().pacing = on; }
void request_quit() { m().quit = true; }
std::int64_t clock_us() { return m().clock_us; }
std::uint64_t presentations_made() { return m().presented; }
std::uint32_t waits_since_presentation() { return m().waits; }
const std::vector<ToneEvent>& tone_log() { return m().tones; }
void keep_tone_log(bool keep) { m().keep_tones = keep; }
int video_mode() { return m().mode; }
bool platform_keyboard_handler_installed() { return m().handler == platform_own_keyboard_handler; }
const std::uint8_t* current_palette() { return m().palette.data(); }
int fatal_messages_shown() { return m().fatal_shown; }
int data_loaded_calls() { return m().loaded_calls; }

}  // namespace headless
}  // namespace platform
