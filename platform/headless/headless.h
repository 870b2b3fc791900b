// SPDX-License-Identifier: MIT
// The headless machine: what it offers beyond platform.h.
//
// Waits return at once and advance a virtual clock; presentations are
// stamped with that clock and handed to a hook; the speaker requests since
// the last presentation are logged with their times; keyboard bytes come
// from a script (or a generator) keyed by the number of presentations made
// so far.
//
// Pacing is the game's clock of every back end (platform.h): a frame lasts
// 1/30 s, or as long as its waits where they are longer. A presentation is
// stamped at the end of its frame (its deadline), the moment the next frame
// begins; the window and the page show it at its frame's start, and the
// rhythm is the same.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/replay/key_event.h"

namespace platform::headless {

// A key byte at its position: the one of key scripts and replays, due by
// the same rule (platform/replay/key_event.h).
using KeyEvent = replay::KeyEvent;

struct Presentation {
  std::uint64_t number;         // 0 for the first presentation
  std::int64_t clock_us;        // virtual clock at the presentation
  const std::uint8_t* screen;   // 64000 bytes
  const std::uint8_t* palette;  // 768 bytes, 6-bit components
};

struct ToneEvent {
  std::int64_t clock_us;
  int hz;  // 0: the speaker was switched off
};

// Back to a fresh machine: clock 0, no presentation made, display closed,
// the platform's own keyboard handler, no events, no hooks, no quit request,
// an empty tone log that is emptied at every presentation.
void reset();

// Key bytes to deliver. Events with at == 0 (and wait 0) arrive as soon as a
// keyboard handler is installed; the others right after presentation number
// at - 1 (that is, once `at` presentations have been made), or in the wait
// they name. Events with the same position arrive in the order given.
void set_key_events(std::vector<KeyEvent> events);

// Called after each presentation (before that presentation's key events are
// delivered) to add further bytes: used for generated input.
using KeySource = std::function<void(std::uint64_t presentations_made, std::vector<std::uint8_t>& out)>;
void set_key_source(KeySource source);

// A quit request is raised once this many presentations have been made
// (negative: never).
void set_frame_limit(std::int64_t presentations);

void set_present_hook(std::function<void(const Presentation&)> hook);

// Called as each byte reaches the game's handler, and as each wait of more
// than 0 ms begins (before what arrives during it): what a recording of the
// run follows, as the window's keyboard and clock tell it.
void set_deliver_hook(std::function<void(std::uint8_t byte)> hook);
void set_wait_hook(std::function<void()> hook);

void set_calendar_seconds(std::uint32_t seconds);

// Whether presentations wait for the next 1/30 s frame deadline (default) or
// leave the clock alone.
void set_pacing(bool on);

void request_quit();

std::int64_t clock_us();
std::uint64_t presentations_made();
std::uint32_t waits_since_presentation();  // waits of more than 0 ms since the last presentation
// The speaker requests since the last presentation, in order; inside the
// present hook, those of the frame being presented. The log is emptied
// after each presentation's hook, so that a run of any length holds the
// same memory, unless a test asks to keep the whole log: then it keeps
// every request from that call on.
const std::vector<ToneEvent>& tone_log();
void keep_tone_log(bool keep);
int video_mode();                            // 0 before any set_video_mode
bool platform_keyboard_handler_installed();  // true when the game's handler is not in place
const std::uint8_t* current_palette();       // 768 bytes
int fatal_messages_shown();                  // how often show_fatal_message was called
int data_loaded_calls();                     // how often data_loaded was called

}  // namespace platform::headless
