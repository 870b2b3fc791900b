// SPDX-License-Identifier: MIT
#include "platform/common/scancodes.h"

#include <array>

namespace platform::keys {
namespace {

// One entry per key position: its set-1 code, and whether the keyboard sends
// E0 before it (the keys added by the enhanced keyboard beside the old ones).
struct Code {
  std::uint8_t code = 0;
  bool extended = false;
};

constexpr std::array<Code, kUsbLimit> build_table() {
  std::array<Code, kUsbLimit> t{};
  auto set = [&t](int usb, std::uint8_t code, bool extended = false) { t[usb] = Code{code, extended}; };

  // Letters A..Z (positions 4..29), by where each letter sits on the rows.
  constexpr std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) set(4 + i, letters[i]);
  // Digits 1..9 then 0 (positions 30..39) send 02..0B.
  for (int i = 0; i < 10; ++i) set(30 + i, static_cast<std::uint8_t>(0x02 + i));

  set(40, 0x1C);  // Enter
  set(41, 0x01);  // Escape
  set(42, 0x0E);  // Backspace
  set(43, 0x0F);  // Tab
  set(44, 0x39);  // Space
  set(45, 0x0C);  // - _
  set(46, 0x0D);  // = +
  set(47, 0x1A);  // [ {
  set(48, 0x1B);  // ] }
  set(49, 0x2B);  // \ |
  set(50, 0x2B);  // # ~ of ISO boards: the same key position as \ above
  set(51, 0x27);  // ; :
  set(52, 0x28);  // ' "
  set(53, 0x29);  // ` ~
  set(54, 0x33);  // , <
  set(55, 0x34);  // . >
  set(56, 0x35);  // / ?
  set(57, 0x3A);  // Caps Lock
  for (int i = 0; i < 10; ++i) set(58 + i, static_cast<std::uint8_t>(0x3B + i));  // F1..F10
  set(68, 0x57);                                                                  // F11
  set(69, 0x58);                                                                  // F12
  // 70 Print Screen and 72 Pause have sequences of their own (below).
  set(71, 0x46);        // Scroll Lock
  set(73, 0x52, true);  // Insert
  set(74, 0x47, true);  // Home
  set(75, 0x49, true);  // Page Up
  set(76, 0x53, true);  // Delete
  set(77, 0x4F, true);  // End
  set(78, 0x51, true);  // Page Down
  set(79, 0x4D, true);  // Right
  set(80, 0x4B, true);  // Left
  set(81, 0x50, true);  // Down
  set(82, 0x48, true);  // Up
  set(83, 0x45);        // Num Lock
  set(84, 0x35, true);  // keypad /
  set(85, 0x37);        // keypad *
  set(86, 0x4A);        // keypad -
  set(87, 0x4E);        // keypad +
  set(88, 0x1C, true);  // keypad Enter
  constexpr std::uint8_t keypad_digits[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
  for (int i = 0; i < 10; ++i) set(89 + i, keypad_digits[i]);  // keypad 1..9, 0
  set(99, 0x53);                                               // keypad .
  set(100, 0x56);        // the extra key beside left Shift on ISO boards
  set(101, 0x5D, true);  // Menu
  set(154, 0x54);        // SysRq (Alt + Print Screen)
  set(224, 0x1D);        // left Ctrl
  set(225, 0x2A);        // left Shift
  set(226, 0x38);        // left Alt
  set(227, 0x5B, true);  // left Windows
  set(228, 0x1D, true);  // right Ctrl
  set(229, 0x36);        // right Shift
  set(230, 0x38, true);  // right Alt (AltGr)
  set(231, 0x5C, true);  // right Windows
  return t;
}

constexpr std::array<Code, kUsbLimit> kTable = build_table();

}  // namespace

KeyBytes key_bytes(int usb) {
  KeyBytes k{};
  if (usb == kUsbPrintScreen) {
    k = KeyBytes{{0xE0, 0x2A, 0xE0, 0x37}, 4, {0xE0, 0xB7, 0xE0, 0xAA}, 4};
    return k;
  }
  if (usb == kUsbPause) {
    k = KeyBytes{{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 6, {}, 0};
    return k;
  }
  if (usb < 0 || usb >= kUsbLimit || kTable[usb].code == 0) return k;
  const Code c = kTable[usb];
  const auto release = static_cast<std::uint8_t>(c.code | 0x80);
  if (c.extended) {
    k = KeyBytes{{0xE0, c.code}, 2, {0xE0, release}, 2};
  } else {
    k = KeyBytes{{c.code}, 1, {release}, 1};
  }
  return k;
}

}  // namespace platform::keys
