// SPDX-License-Identifier: MIT
#include "tools/skylance-run/monkey.h"

#include <memory>

#include "game/hooks.h"
#include "game/state.h"
#include "platform/replay/key_script.h"

namespace skylance_run {

namespace {

enum key_index { k_enter, k_escape, k_space, k_up, k_down, k_left, k_right, k_s, k_count };

// The keys the monkey uses, in the order of key_index (N is never pressed).
constexpr replay::key_name kMonkeyKeys[k_count] = {
    {"enter", 0x1C, false}, {"escape", 0x01, false}, {"space", 0x39, false}, {"up", 0x48, true},
    {"down", 0x50, true},   {"left", 0x4B, true},    {"right", 0x4D, true},  {"s", 0x1F, false},
};

struct monkey_state {
  std::uint64_t rng;
  bool held[k_count] = {};
};

// splitmix64
std::uint64_t next(monkey_state& m) {
  std::uint64_t z = (m.rng += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// True with a chance of num in den.
bool chance(monkey_state& m, std::uint64_t num, std::uint64_t den) { return next(m) % den < num; }

void send(monkey_state& m, int key, bool down, std::vector<std::uint8_t>& out) {
  if (m.held[key] == down) return;
  m.held[key] = down;
  const replay::key_name& k = kMonkeyKeys[key];
  if (k.extended) out.push_back(replay::kExtendedPrefix);
  out.push_back(static_cast<std::uint8_t>(down ? k.code : k.code | replay::kBreakBit));
}

// A new heading: each axis up/down/none and left/right/none; the arrows
// that no longer apply are let go.
void new_heading(monkey_state& m, std::vector<std::uint8_t>& out) {
  const std::uint64_t vertical = next(m) % 3;    // 0 none, 1 up, 2 down
  const std::uint64_t horizontal = next(m) % 3;  // 0 none, 1 left, 2 right
  send(m, k_up, vertical == 1, out);
  send(m, k_down, vertical == 2, out);
  send(m, k_left, horizontal == 1, out);
  send(m, k_right, horizontal == 2, out);
}

void step(monkey_state& m, std::vector<std::uint8_t>& out) {
  // Enter, Escape and S are tapped: up again at the next presentation.
  send(m, k_enter, false, out);
  send(m, k_escape, false, out);
  send(m, k_s, false, out);

  switch (skylance::shown_screen) {
    case skylance::screen_kind::playing:
      if (chance(m, 3, 10000)) send(m, k_escape, true, out);
      if (chance(m, 1, 700)) send(m, k_s, true, out);
      if (m.held[k_space]) {
        if (chance(m, 1, 2)) send(m, k_space, false, out);
      } else if (chance(m, 2, 3)) {
        send(m, k_space, true, out);
      }
      if (chance(m, 1, 12)) new_heading(m, out);
      break;
    case skylance::screen_kind::title:
    case skylance::screen_kind::gameover:
      for (int key = k_space; key <= k_right; ++key) send(m, key, false, out);
      if (chance(m, 1, 40)) send(m, k_s, true, out);
      if (chance(m, 1, 6)) send(m, k_enter, true, out);
      break;
    case skylance::screen_kind::none:
      break;
  }
}

}  // namespace

platform::headless::KeySource make_monkey(std::uint64_t seed) {
  auto state = std::make_shared<monkey_state>();
  state->rng = seed;
  return [state](std::uint64_t, std::vector<std::uint8_t>& out) { step(*state, out); };
}

}  // namespace skylance_run
