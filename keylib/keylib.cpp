// SPDX-License-Identifier: MIT
#include "keylib/keylib.h"

#include <cstring>

namespace skylance {

std::uint8_t scan[128];
std::uint8_t asci[128];
std::uint8_t press_key;
platform::KeyboardHandler old_func;

void reset_keylib() {
  std::memset(scan, 0, sizeof scan);
  std::memset(asci, 0, sizeof asci);
  press_key = 0;
  old_func = nullptr;
}

void keyboard() {
  // Interrupts are masked while the handler runs; on this machine the
  // platform calls it between the game's own steps, so there is nothing to
  // mask.
  const std::uint8_t port = platform::read_keyboard_port();
  const std::uint8_t code = port & 0x7F;
  if (port < 0x80 && scan[code] == 0) {
    scan[code] = 1;
    asci[code] = 1;
    press_key = code;
  } else if (port >= 0x80) {
    // A break code, or a prefix byte (E0h clears scan[60h], E1h scan[61h],
    // entries that no key sets): the byte after a prefix is then taken as an
    // ordinary make or break code.
    scan[code] = 0;
  }
  // A make code of a key already held is the keyboard's auto-repeat: no press.
  platform::end_of_interrupt();
}

void setting_interrupt() {
  std::memset(scan, 0, sizeof scan);
  std::memset(asci, 0, sizeof asci);
  old_func = platform::install_keyboard_handler(keyboard);
}

void restore_interrupt() { platform::install_keyboard_handler(old_func); }

}  // namespace skylance
