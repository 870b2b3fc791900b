// SPDX-License-Identifier: MIT
#include "platform/common/pad_keys.h"

namespace platform::pad {
namespace {

// Merges keyboard, stick and pad buttons into presses and releases of the game's keys. For each
// game key the Mapper keeps a set of bits naming the sources that hold it; the event functions
// pass through hold, which reports a Change when that set becomes empty or stops being so. Apart
// from that, input times a long press of the escape key and tick turns it into a quit.
constexpr std::uint16_t kKeyboard = 1;
constexpr std::uint16_t kStick = 2;
// Each of the d-pad's directions and buttons is a source of its own, so
// that two buttons bound to one key hold it until both let go.
constexpr std::uint16_t button_bit(Input in) {
  // Bits 0 and 1 are the keyboard and the stick, so input 0 gets 4 and input 4 gets 64. Sixteen
  // bits leave room for fourteen inputs.
  return static_cast<std::uint16_t>(4u << static_cast<int>(in));
}
constexpr std::uint16_t kButtons = static_cast<std::uint16_t>(((1u << kInputs) - 1) << 2);

constexpr const char* kInputNames[kInputs] = {"D-pad Up", "D-pad Down", "D-pad Left",    "D-pad Right",
                                              "A",        "Start",      "Back",          "Y",
                                              "B",        "X",          "Left Shoulder", "Right Shoulder"};

void hold(Mapper& m, GameKey key, std::uint16_t source, bool down, std::vector<Change>& out) {
  std::uint16_t& h = m.holders[static_cast<int>(key)];
  const bool was = h != 0;
  h = static_cast<std::uint16_t>(down ? h | source : h & ~source);
  const bool is = h != 0;
  // If the keyboard (1) and a button (64) both hold fire, letting go of the keyboard leaves 64 and
  // reports nothing; letting go of the button leaves 0 and reports the release.
  if (was != is) out.push_back(Change{key, is});
}

}  // namespace

int input_named(std::string_view name) {
  for (int i = 0; i < kInputs; ++i) {
    if (bindings::same_name(kInputNames[i], name)) return i;
  }
  return -1;
}

std::string name_of(Input in) { return kInputNames[static_cast<int>(in)]; }

void bind(Mapper& m, const bindings::Bound& bound) {
  const Mapper plain;
  // Starts again from the default map, so bindings of an earlier call do not linger. All defaults
  // of bound keys are cleared before any input is assigned, or a later clearing could undo an
  // earlier assignment.
  m.key_for = plain.key_for;
  for (int k = 0; k < kGameKeys; ++k) {
    if (bound[k].empty()) continue;
    for (std::int8_t& key : m.key_for) {
      if (key == k) key = -1;
    }
  }
  for (int k = 0; k < kGameKeys; ++k) {
    for (int in : bound[k]) {
      if (in >= 0 && in < kInputs) m.key_for[in] = static_cast<std::int8_t>(k);
    }
  }
}

std::vector<Change> input(Mapper& m, Input in, bool down, std::int64_t now_ms) {
  std::vector<Change> out;
  const int key = m.key_for[static_cast<int>(in)];
  if (key < 0) return out;
  if (static_cast<GameKey>(key) == GameKey::escape) {
    // The timer runs only for a press made on the game-over page; -1 means it is off, and a
    // release turns it off.
    m.back_since_ms = down && m.on_game_over && m.on_game_over() ? now_ms : -1;
    m.long_press_sent = false;
  }
  hold(m, static_cast<GameKey>(key), button_bit(in), down, out);
  return out;
}

std::vector<Change> stick(Mapper& m, int x, int y) {
  std::vector<Change> out;
  // Past the dead zone to press; back inside half of it to let go, so that
  // a stick resting near the edge does not chatter.
  const auto past = [](bool was, int v) { return was ? v > kDeadZone / 2 : v > kDeadZone; };
  // Up is negative y and left negative x, hence the signs; the order must match keys below and
  // m.stick.
  const bool want[4] = {past(m.stick[0], -y), past(m.stick[1], y), past(m.stick[2], -x), past(m.stick[3], x)};
  constexpr GameKey keys[4] = {GameKey::up, GameKey::down, GameKey::left, GameKey::right};
  for (int i = 0; i < 4; ++i) {
    if (want[i] == m.stick[i]) continue;
    m.stick[i] = want[i];
    hold(m, keys[i], kStick, want[i], out);
  }
  return out;
}

std::vector<Change> keyboard(Mapper& m, GameKey key, bool down) {
  std::vector<Change> out;
  hold(m, key, kKeyboard, down, out);
  return out;
}

std::vector<Change> tick(Mapper& m, std::int64_t now_ms) {
  std::vector<Change> out;
  if (m.back_since_ms < 0 || m.long_press_sent || now_ms - m.back_since_ms < kLongPressMs) return out;
  m.long_press_sent = true;
  // The pair goes out directly, leaving the holders alone, and once per press thanks to
  // long_press_sent.
  out.push_back(Change{GameKey::quit, true});
  out.push_back(Change{GameKey::quit, false});
  return out;
}

std::vector<Change> release_pads(Mapper& m) {
  std::vector<Change> out;
  // The keyboard's bit is not in the mask, so a key also held there stays down and yields no
  // Change.
  for (int k = 0; k < kGameKeys; ++k) hold(m, static_cast<GameKey>(k), kButtons | kStick, false, out);
  m.stick = {};
  m.back_since_ms = -1;
  m.long_press_sent = false;
  return out;
}

}  // namespace platform::pad
