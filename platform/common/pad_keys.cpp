#include "platform/common/pad_keys.h"

namespace platform::pad {
namespace {

constexpr std::uint8_t kKeyboard = 1;
constexpr std::uint8_t kButtons = 2;  // the d-pad and the buttons
constexpr std::uint8_t kStick = 4;

void hold(Mapper& m, Key key, std::uint8_t source, bool down, std::vector<Change>& out) {
  std::uint8_t& h = m.holders[static_cast<int>(key)];
  const bool was = h != 0;
  h = static_cast<std::uint8_t>(down ? h | source : h & ~source);
  const bool is = h != 0;
  if (was != is) out.push_back(Change{key, is});
}

Key key_of(Input in) {
  switch (in) {
    case Input::up:
      return Key::up;
    case Input::down:
      return Key::down;
    case Input::left:
      return Key::left;
    case Input::right:
      return Key::right;
    case Input::south:
      return Key::space;
    case Input::start:
      return Key::enter;
    case Input::back:
      return Key::escape;
    case Input::north:
      return Key::s;
  }
  return Key::escape;
}

}  // namespace

int usb_of(Key key) {
  constexpr int kUsb[kKeys] = {82, 81, 80, 79, 44, 40, 41, 22, 17};  // arrows, Space, Enter, Escape, S, N
  return kUsb[static_cast<int>(key)];
}

std::vector<Change> input(Mapper& m, Input in, bool down, std::int64_t now_ms) {
  std::vector<Change> out;
  if (in == Input::back) {
    m.back_since_ms = down && m.on_game_over && m.on_game_over() ? now_ms : -1;
    m.long_press_sent = false;
  }
  hold(m, key_of(in), kButtons, down, out);
  return out;
}

std::vector<Change> stick(Mapper& m, int x, int y) {
  std::vector<Change> out;
  // Past the dead zone to press; back inside half of it to let go, so that
  // a stick resting near the edge does not chatter.
  const auto past = [](bool was, int v) { return was ? v > kDeadZone / 2 : v > kDeadZone; };
  const bool want[4] = {past(m.stick[0], -y), past(m.stick[1], y), past(m.stick[2], -x), past(m.stick[3], x)};
  constexpr Key keys[4] = {Key::up, Key::down, Key::left, Key::right};
  for (int i = 0; i < 4; ++i) {
    if (want[i] == m.stick[i]) continue;
    m.stick[i] = want[i];
    hold(m, keys[i], kStick, want[i], out);
  }
  return out;
}

std::vector<Change> keyboard(Mapper& m, Key key, bool down) {
  std::vector<Change> out;
  hold(m, key, kKeyboard, down, out);
  return out;
}

std::vector<Change> tick(Mapper& m, std::int64_t now_ms) {
  std::vector<Change> out;
  if (m.back_since_ms < 0 || m.long_press_sent || now_ms - m.back_since_ms < kLongPressMs) return out;
  m.long_press_sent = true;
  out.push_back(Change{Key::n, true});
  out.push_back(Change{Key::n, false});
  return out;
}

std::vector<Change> release_pads(Mapper& m) {
  std::vector<Change> out;
  for (int k = 0; k < kKeys; ++k) hold(m, static_cast<Key>(k), kButtons | kStick, false, out);
  m.stick = {};
  m.back_since_ms = -1;
  m.long_press_sent = false;
  return out;
}

}  // namespace platform::pad
