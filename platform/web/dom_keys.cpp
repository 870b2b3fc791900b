// SPDX-License-Identifier: MIT
#include "platform/web/dom_keys.h"

#include <array>

namespace platform::web {
namespace {

// Turns a browser's key name into a USB position number and tells which of those numbers belong to
// the game's own keys. Letters and digits are worked out from their last character; other names
// are looked up in a table, and 0 stands for no match. Nothing here keeps state: the caller passes
// the number from the first function to the second.
struct Name {
  std::string_view code;
  int usb;
};

// Letters, digits and F1..F12 follow a pattern; the rest by name.
constexpr std::array<Name, 71> kNamed = {{
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},  // also the # ~ key of ISO boards: the same position
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad1", 89},
    {"Numpad2", 90},
    {"Numpad3", 91},
    {"Numpad4", 92},
    {"Numpad5", 93},
    {"Numpad6", 94},
    {"Numpad7", 95},
    {"Numpad8", 96},
    {"Numpad9", 97},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"OSLeft", 227},  // older browsers' name of the Windows key
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
    {"OSRight", 231},
    {"F1", 58},
    {"F2", 59},
    {"F3", 60},
    {"F4", 61},
    {"F5", 62},
    {"F6", 63},
    {"F7", 64},
    {"F8", 65},
    {"F9", 66},
    {"F10", 67},
    {"F11", 68},
    {"F12", 69},
}};

}  // namespace

int usb_for_code(std::string_view code) {
  // The length test comes first, so code[3] is read only when it exists. KeyS gives 4 + 18 = 22
  // and KeyN 4 + 13 = 17, the two letters is_game_key lists.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return 4 + (code[3] - 'A');  // KeyA..KeyZ: positions 4..29
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // Digit0 needs its own case: the subtraction would give 29 for it, which is KeyZ's number.
    return code[5] == '0' ? 39 : 30 + (code[5] - '1');  // 1..9 then 0: positions 30..39
  }
  // The match is exact, case included. Two names may share a number, as MetaLeft and OSLeft do,
  // but no name appears twice, so the order of the table does not matter.
  for (const Name& n : kNamed) {
    if (n.code == code) return n.usb;
  }
  return 0;
}

bool is_game_key(int usb) {
  switch (usb) {
    case 79:  // Right
    case 80:  // Left
    case 81:  // Down
    case 82:  // Up
    case 44:  // Space
    case 40:  // Enter
    case 88:  // keypad Enter
    case 41:  // Escape
    case 22:  // S
    case 17:  // N
      return true;
    default:
      return false;
  }
}

}  // namespace platform::web
