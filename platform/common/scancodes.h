// SPDX-License-Identifier: MIT
// The bytes a PC keyboard sends, in scan code set 1, for each key of a
// standard 104/105-key keyboard.
//
// Keys are named by their position, as USB keyboards report them (the
// usage numbers that SDL uses for its scancodes), so the bytes do not
// depend on the keyboard layout chosen in the desktop.
#pragma once

#include <cstdint>

namespace platform::keys {

// Numbers of a few key positions, as USB (and SDL) number them.
constexpr int kUsbBackslash = 49;
constexpr int kUsbNonUsHash = 50;
constexpr int kUsbPrintScreen = 70;
constexpr int kUsbPause = 72;
constexpr int kUsbLimit = 512;  // every position number is below this

// What one key sends when pressed (and repeated) and when released.
struct KeyBytes {
  std::uint8_t make[6];
  std::uint8_t make_length;  // 0: the key sends nothing
  std::uint8_t release[4];
  std::uint8_t release_length;  // 0: the key sends nothing when released (Pause)
};

// The bytes of the key at position `usb` (0 lengths for keys the keyboard
// does not have, and for numbers out of range).
KeyBytes key_bytes(int usb);

}  // namespace platform::keys
