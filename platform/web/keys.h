// SPDX-License-Identifier: MIT
// The key bytes the game's handler gets: every key event by its position
// (KeyboardEvent.code) as the bytes a PC keyboard sends (scan code set 1:
// E0 prefixes, a held key's repeats as makes), as in the window build,
// queued and handed over right after the next presentation; a gamepad's
// keys the same way (gamepad.h). A key held by two sources (the keyboard
// and a pad) goes up when both have let go. A lost focus or a hidden tab
// releases every held key.
//
// A key script (the setting keys=) takes the keyboard's place: its bytes
// reach the handler at their positions by the runner's rule, N after N
// presentations and N.W at the start of the W-th wait of more than 0 ms
// that follows (replay::player). Every byte handed over goes into the
// run's replay (replay::session) and into the page's key log for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/replay/key_event.h"

namespace platform::web::keys {

// A key byte as the game's handler received it, with the number of
// presentations made before it and of the waits of more than 0 ms since
// the last one (a byte handed over at the start of a wait): the page's
// keys as a key script, N or N.W.
struct LogEntry {
  std::uint64_t presentations;
  std::uint32_t byte;
  std::uint32_t waits;
};
const std::vector<LogEntry>& log();

// The run's keys come from `script`, not from the keyboard.
void use_script(std::vector<replay::KeyEvent> script);

// Where the run stands: a presentation was made (`made` in all), and
// after it the bytes due then are handed over (serve); a wait of more than
// 0 ms begins, with the bytes due there.
void presented(std::uint64_t made);
void serve();
void waiting();

// Hands `byte` to the game's handler (a replay's bytes come this way).
void deliver(std::uint8_t byte);

// The keyboard pressed or let go the key at USB position `usb`.
void keyboard(int usb, bool down);

// A gamepad pressed or let go the key at `usb` (gamepad.h decides when).
void pad(int usb, bool down);

// Escape is kept from the game while `between_games` says the title or the
// game-over page is up: there the game would latch it and end the next
// game at once. (The game's rule stands; a replay records what the game got.)
void hold_back_escape_when(bool (*between_games)());

// Every held key goes up (the page lost the focus or was hidden).
void release_all();

// Text mode: the game is done with the keyboard.
void forget_all();

}  // namespace platform::web::keys
