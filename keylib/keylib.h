// SPDX-License-Identifier: MIT
// KEYLIB: the keyboard module.
//
// The handler turns every byte that the keyboard sends into two facts per
// key, kept by scan code: whether the key is held now (`scan`) and whether it
// has been pressed since the game last cleared its entry (`asci`, the
// pressed-key latch). Movement reads the held flags; every command reads and
// clears a latch.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace skylance {

extern std::uint8_t scan[128];
extern std::uint8_t asci[128];
extern std::uint8_t press_key;
extern platform::KeyboardHandler old_func;

// The interrupt handler: one run per keyboard byte.
void keyboard();

// Clears both tables, saves the handler in place in `old_func` and installs
// `keyboard`.
void setting_interrupt();

// Puts `old_func` back; the tables stay as they are.
void restore_interrupt();

// The tables, `press_key` and `old_func` back to their values at program
// start: zeroed, no saved handler.
void reset_keylib();

// Scan codes (set 1) of the keys the game uses.
namespace key {
constexpr std::uint8_t escape = 0x01;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t s = 0x1F;
constexpr std::uint8_t n = 0x31;
constexpr std::uint8_t space = 0x39;
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t left = 0x4B;
constexpr std::uint8_t right = 0x4D;
constexpr std::uint8_t down = 0x50;
}  // namespace key

}  // namespace skylance
