// SPDX-License-Identifier: MIT
// The machine the game runs on, as the game sees it.
//
// The game was written for a PC with a VGA card, a keyboard and a speaker.
// Everything it asks of that machine goes through these functions and
// nothing else: the game's own code never includes a system or library
// header beyond the C++ standard library.
//
// Three back ends implement this interface and are chosen at link time:
//   platform/sdl       a window, the keyboard and audio through SDL2
//   platform/web       a web page: a canvas, keyboard events and Web Audio
//   platform/headless  a virtual clock and recorded output, for tests and
//                      for the skylance-run tool
#pragma once

#include <cstdint>

namespace platform {

// ---- display --------------------------------------------------------------

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;

// Mode 0x13 opens the 320x200, 256-colour display; mode 0x03 (text mode)
// closes it. Any other mode number is ignored.
void set_video_mode(int mode);

// The 64000 bytes of display memory (one palette index per pixel, rows of
// 320 bytes). Valid for the whole run; what is written there is shown at
// the next present().
std::uint8_t* screen_buffer();

// The rhythm of the game: a presentation at most every 1/kFrameRate s.
constexpr int kFrameRate = 30;

// Shows the display memory with the current palette, at once, then sleeps
// until the frame's deadline: the later of the last deadline plus
// 1/kFrameRate s and the frame's start plus the waits it counted (wait_ms).
// A frame whose waits are longer than a period lasts as long as its waits;
// a frame that comes later still is shown at once and the count starts
// afresh from it. The next frame starts at the deadline, and the keyboard
// is served right before it: what arrived during the sleep reaches the
// game's next update. Every back end keeps this clock (the headless one
// on its virtual clock, the web page inside its display refreshes).
void present();

// Sets all 256 palette entries: red, green, blue for entry 0, then entry 1,
// and so on, each a 6-bit value 0..63 (higher bits are ignored). Takes
// effect at the next present().
void set_palette(const std::uint8_t rgb[768]);

// ---- keyboard -------------------------------------------------------------

// A keyboard interrupt handler. The platform calls the installed handler
// once for every byte that the keyboard sends (scan code set 1: make codes,
// break codes = make + 0x80, prefix bytes 0xE0 and 0xE1), between the
// game's own steps: during present() and wait_ms(), and when the handler is
// installed. The handler reads the byte with read_keyboard_port().
using KeyboardHandler = void (*)();

// Installs a handler and returns the one that was installed before it
// (the platform's own handler, which ignores the bytes, at first).
KeyboardHandler install_keyboard_handler(KeyboardHandler handler);

// The byte that the keyboard sent last (the data port).
std::uint8_t read_keyboard_port();

// Tells the interrupt controller that the handler is done with the byte.
void end_of_interrupt();

// ---- speaker and time -----------------------------------------------------

// Starts a square-wave tone of hz hertz; requests of 18 Hz or less leave the
// speaker as it is.
void speaker_tone(int hz);
void speaker_off();

// A sound cue's wait of ms milliseconds (nothing for 0 or less): the
// frame's own clock moves on by ms, and a tone started before it sounds for
// exactly that long, at its place on that clock. It does not sleep: the
// frame's present() sleeps its waits off after the frame is shown. The
// keyboard is served (what has arrived by now reaches the handler).
void wait_ms(int ms);

// The calendar time in whole seconds.
std::uint32_t calendar_seconds();

// ---- the program ----------------------------------------------------------

// Called once a run, when the game has loaded its data files (the sprites,
// the font and the first game's picture) and is about to test the title's
// key for the first time, before its first presentation. The keyboard is
// served here: what was pressed while the game loaded reaches the handler
// now, so that a key pressed during the loading ends the title without a
// single presentation.
void data_loaded();

// True once the user has asked the program to end (the window was closed,
// or the headless run reached its last frame). The game looks at it at each
// test of a loop of its flow.
bool quit_requested();

// Shows a fatal error to the user after the program has cleaned up (a
// message box in the window build; nothing in the headless one, which has
// already printed the message to the standard error).
void show_fatal_message(const char* text);

}  // namespace platform
