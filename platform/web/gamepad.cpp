// SPDX-License-Identifier: MIT
#include "platform/web/gamepad.h"

#include <cmath>
#include <vector>

#include "platform/web/keys.h"

namespace platform::web::gamepad {
namespace {

// The standard mapping's buttons that play.
struct Button {
  int index;
  pad::Input input;
};
// Each index is a bit number in the masks below: bit 12 set (0x1000) means up.
constexpr Button kButtons[] = {
    {12, pad::Input::up},    {13, pad::Input::down},         {14, pad::Input::left},
    {15, pad::Input::right}, {0, pad::Input::south},         {9, pad::Input::start},
    {8, pad::Input::back},   {3, pad::Input::north},         {1, pad::Input::east},
    {2, pad::Input::west},   {4, pad::Input::left_shoulder}, {5, pad::Input::right_shoulder}};

struct Pads {
  pad::Mapper mapper;
  std::uint32_t buttons = 0;  // as the last poll left them
  // This poll's: every pad's buttons, and the stick pushed furthest.
  std::uint32_t polled_buttons = 0;
  double x = 0;
  double y = 0;
};

// Built at the first call and kept for the whole run, so a poll can be compared with the one
// before.
Pads& p() {
  static Pads pads;
  return pads;
}

void send(const std::vector<pad::Change>& changes) {
  for (const pad::Change& c : changes) keys::pad(bindings::usb_of(c.key), c.down);
}

// -1..1 as the window build's axis, -32768..32767.
int axis(double v) {
  // NaN or infinity counts as a centred stick, since lround has no usable result for them.
  if (!std::isfinite(v)) return 0;
  // Clamped before scaling, so 1.0 gives 32767 and -1.0 gives -32767; 0.5 gives 16383.5, rounded
  // to 16384.
  return static_cast<int>(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0));
}

}  // namespace

void set_game_over_test(pad::GameOverTest on_game_over) { p().mapper.on_game_over = on_game_over; }

void pad_state(std::uint32_t buttons, double x, double y) {
  Pads& ps = p();
  // Pads are merged: a button counts as pressed while at least one pad holds it.
  ps.polled_buttons |= buttons;
  // The axes are chosen separately, so x may come from one pad and y from another. On a tie the
  // pad told first stays.
  if (std::fabs(x) > std::fabs(ps.x)) ps.x = x;
  if (std::fabs(y) > std::fabs(ps.y)) ps.y = y;
}

void polled(double now_ms) {
  Pads& ps = p();
  const auto now = static_cast<std::int64_t>(now_ms);
  for (const Button& b : kButtons) {
    const bool was = ((ps.buttons >> b.index) & 1u) != 0;
    const bool is = ((ps.polled_buttons >> b.index) & 1u) != 0;
    // Only a change is sent; a button held from poll to poll sends nothing here.
    if (was != is) send(pad::input(ps.mapper, b.input, is, now));
  }
  ps.buttons = ps.polled_buttons;
  send(pad::stick(ps.mapper, axis(ps.x), axis(ps.y)));
  send(pad::tick(ps.mapper, now));
  // pad_state only adds to these, so without the reset a button let go would look pressed for
  // ever.
  ps.polled_buttons = 0;
  ps.x = ps.y = 0;
}

bool keyboard_key(int usb, bool down) {
  const int k = bindings::game_key_at(usb);
  // A position that is no game key passes straight through. For the others, an empty list of
  // changes from the mapper means the game gets nothing.
  return k < 0 || !pad::keyboard(p().mapper, static_cast<bindings::GameKey>(k), down).empty();
}

void release() {
  Pads& ps = p();
  send(pad::release_pads(ps.mapper));
  // With the last state zeroed, a button still down differs at the next poll and is sent as a new
  // press.
  ps.buttons = 0;
}

void forget() {
  Pads& ps = p();
  // The assignment below replaces the mapper too, so the game-over test is saved first and put
  // back.
  const pad::GameOverTest test = ps.mapper.on_game_over;
  ps = Pads{};
  ps.mapper.on_game_over = test;
}

}  // namespace platform::web::gamepad
