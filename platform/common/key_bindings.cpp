// SPDX-License-Identifier: MIT
#include "platform/common/key_bindings.h"

#include <cctype>
#include <cstdio>

namespace platform::bindings {
namespace {

// Turns key names into USB positions and back, and builds from the player's bindings a table of
// what each position sends. Fixed tables hold the names, the game keys' own positions and the
// window's keys; no function here changes shared state. make_table is the centre: keys_sending
// searches its result by the byte the game receives, and keys_taken uses both to word its
// messages.
struct Named {
  const char* name;
  int usb;
};

// Where two names share a position, name_of gives the first row, so 40 reads "Return" and 54 reads
// "Comma", while usb_named accepts either. Keep the preferred name first.
constexpr Named kNames[] = {
    {"Return", 40},
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"-", 45},
    {"=", 46},
    {"[", 47},
    {"]", 48},
    {"\\", 49},
    {"#", 50},
    {";", 51},
    {"'", 52},
    {"`", 53},
    {"Comma", 54},
    {",", 54},
    {".", 55},
    {"/", 56},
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
    {"Right", 79},
    {"Left", 80},
    {"Down", 81},
    {"Up", 82},
    {"Numlock", 83},
    {"Keypad /", 84},
    {"Keypad *", 85},
    {"Keypad -", 86},
    {"Keypad +", 87},
    {"Keypad Enter", 88},
    {"Keypad .", 99},
    {"Menu", 101},
    {"Left Ctrl", 224},
    {"Left Shift", 225},
    {"Left Alt", 226},
    {"Left GUI", 227},
    {"Right Ctrl", 228},
    {"Right Shift", 229},
    {"Right Alt", 230},
    {"Right GUI", 231},
};

// Indexed by GameKey, as kUsbs is, so both lists must keep the order of that enum.
constexpr const char* kSettingNames[kGameKeys] = {"key_up",     "key_down",  "key_left",
                                                  "key_right",  "key_fire",  "key_enter",
                                                  "key_escape", "key_sound", "key_quit"};
// Up, Down, Left, Right, Space, Enter, Escape, S, N.
constexpr int kUsbs[kGameKeys] = {82, 81, 80, 79, 44, 40, 41, 22, 17};

// The window's own keys. The first row that fits a key and the modifiers
// held counts: Ctrl+equals steps the size before equals sets the loudness.
struct OwnKey {
  int usb;
  bool alt;   // only with Alt held
  bool ctrl;  // only with Ctrl held
  WindowAction action;
};

constexpr OwnKey kOwnKeys[] = {
    {68, false, false, WindowAction::fullscreen},  // F11
    {40, true, false, WindowAction::fullscreen},   // Alt+Enter
    {88, true, false, WindowAction::fullscreen},   // Alt+Keypad Enter
    {46, false, true, WindowAction::bigger},       // Ctrl+equals
    {87, false, true, WindowAction::bigger},       // Ctrl+Keypad +
    {45, false, true, WindowAction::smaller},      // Ctrl+minus
    {86, false, true, WindowAction::smaller},      // Ctrl+Keypad -
    {46, false, false, WindowAction::louder},      // equals
    {128, false, false, WindowAction::louder},     // Volume Up
    {45, false, false, WindowAction::softer},      // minus
    {129, false, false, WindowAction::softer},     // Volume Down
    {19, false, false, WindowAction::hold},        // P
    {58, false, false, WindowAction::controls},    // F1
    {72, false, false, WindowAction::hold},        // Pause
    {20, false, true, WindowAction::quit},         // Ctrl+Q
};

// The last byte of a key's make: the code the game knows it by.
int code_of(int usb) {
  // Positions whose makes end in the same byte count as one key here, which is how both Enters
  // come to serve key_enter. A position without a make gives -1.
  const keys::KeyBytes b = keys::key_bytes(usb);
  return b.make_length > 0 ? b.make[b.make_length - 1] : -1;
}

// "F5", "Keypad 7": a name with a number (built by hand: GCC 12 warns
// wrongly of "prefix" + std::to_string() at -O3).
std::string numbered(const char* prefix, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%d", prefix, n);
  return text;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

const char* setting_name(GameKey k) { return kSettingNames[static_cast<int>(k)]; }

int usb_of(GameKey k) { return kUsbs[static_cast<int>(k)]; }

int game_key_at(int usb) {
  for (int k = 0; k < kGameKeys; ++k) {
    // Compares the position itself, not the bytes it sends: Keypad Enter (88) gives -1 here
    // although it sends Enter's code.
    if (kUsbs[k] == usb) return k;
  }
  return -1;
}

int usb_named(std::string_view name) {
  for (const Named& n : kNames) {
    if (same_name(name, n.name)) return n.usb;
  }
  // A..Z, 0..9, F1..F12, Keypad 0..9.
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
    // Letters lie in a row from 4: "w" gives 4 + 22 = 26.
    return 4 + std::tolower(static_cast<unsigned char>(name[0])) - 'a';
  }
  // The digits run from 1 at 30 to 9 at 38, and 0 comes after them at 39, hence its own line.
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return 30 + name[0] - '1';
  if (name == "0") return 39;
  for (int f = 1; f <= 12; ++f) {
    if (same_name(name, numbered("F", f))) return 57 + f;
  }
  for (int d = 0; d <= 9; ++d) {
    // The keypad's 0 also follows its 9: "Keypad 7" is 95, "Keypad 0" is 98.
    if (same_name(name, numbered("Keypad ", d))) return d == 0 ? 98 : 88 + d;
  }
  return -1;
}

std::string name_of(int usb) {
  if (usb >= 4 && usb <= 29) return std::string(1, static_cast<char>('A' + usb - 4));
  if (usb >= 30 && usb <= 38) return std::string(1, static_cast<char>('1' + usb - 30));
  if (usb == 39) return "0";
  if (usb >= 58 && usb <= 69) return numbered("F", usb - 57);
  if (usb >= 89 && usb <= 97) return numbered("Keypad ", usb - 88);
  if (usb == 98) return "Keypad 0";
  for (const Named& n : kNames) {
    if (n.usb == usb) return n.name;
  }
  return "?";
}

WindowAction window_action(int usb, bool alt, bool ctrl) {
  for (const OwnKey& k : kOwnKeys) {
    // A modifier the row asks for must be held; one it does not ask for is ignored. Alt+minus
    // therefore passes over the Ctrl row and makes the sound softer, while Return without Alt
    // matches no row.
    if (k.usb == usb && (alt || !k.alt) && (ctrl || !k.ctrl)) return k.action;
  }
  return WindowAction::none;
}

bool window_own(int usb) {
  for (const OwnKey& k : kOwnKeys) {
    // A position listed just with a modifier, such as Q or Return, is not the window's own and can
    // still be bound.
    if (k.usb == usb && !k.alt && !k.ctrl) return true;
  }
  return false;
}

Table make_table(const Bound& bound) {
  Table t;
  for (int usb = 0; usb < keys::kUsbLimit; ++usb) t.sends[usb] = static_cast<std::int16_t>(usb);
  // A bound key loses the keys that send its bytes by default ...
  for (int k = 0; k < kGameKeys; ++k) {
    if (bound[k].empty()) continue;
    const int code = code_of(kUsbs[k]);
    for (int usb = 0; usb < keys::kUsbLimit; ++usb) {
      // With key_fire bound to Left Ctrl, this silences Space (44), and the second loop makes
      // position 224 send 44. The loops must stay apart: with key_up on the Down key and key_down
      // on W, a single loop would give 81 to key_up and then wipe it while clearing key_down's
      // defaults.
      if (code_of(usb) == code) t.sends[usb] = -1;
    }
  }
  // ... and gets those it names.
  for (int k = 0; k < kGameKeys; ++k) {
    for (int usb : bound[k]) {
      // Positions out of range are skipped. One named by two game keys goes to the later of them
      // in GameKey order.
      if (usb > 0 && usb < keys::kUsbLimit) t.sends[usb] = static_cast<std::int16_t>(kUsbs[k]);
    }
  }
  return t;
}

std::vector<int> keys_sending(const Table& t, GameKey k) {
  std::vector<int> all;
  const int code = code_of(kUsbs[static_cast<int>(k)]);
  for (int usb = 0; usb < keys::kUsbLimit; ++usb) {
    // Looks at what a position sends under the table, not at what it is, so rebound keys are found
    // too; the result is in rising order of position.
    if (t.sends[usb] >= 0 && code_of(t.sends[usb]) == code) all.push_back(usb);
  }
  return all;
}

std::vector<std::string> keys_taken(const Bound& bound) {
  std::vector<std::string> said;
  const Table t = make_table(bound);
  for (int k = 0; k < kGameKeys; ++k) {
    // A game key with a binding of its own has given up its default key by choice, so nothing is
    // reported for it.
    if (!bound[k].empty()) continue;
    for (int other = 0; other < kGameKeys; ++other) {
      bool took = false;
      // If key_fire names Return while key_enter is unbound, the line reads "'Return' (key_fire)
      // was key_enter's key: key_enter has Keypad Enter now". Two game keys naming the same
      // position give a line each.
      for (int usb : bound[other]) took = took || usb == kUsbs[k];
      if (!took) continue;
      std::string left;
      for (int usb : keys_sending(t, static_cast<GameKey>(k))) {
        if (!left.empty()) left += ", ";
        left += name_of(usb);
      }
      // Appended piece by piece: GCC 12's optimiser warns (-Wrestrict)
      // about `"literal" + std::string` here, wrongly.
      std::string line = "'";
      line += name_of(kUsbs[k]);
      line.append("' (").append(kSettingNames[other]).append(") was ").append(kSettingNames[k]);
      line.append("'s key: ").append(kSettingNames[k]);
      if (left.empty()) {
        line += " has none now";
      } else {
        line.append(" has ").append(left).append(" now");
      }
      said.push_back(line);
    }
  }
  return said;
}

}  // namespace platform::bindings
