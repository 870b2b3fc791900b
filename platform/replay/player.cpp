// SPDX-License-Identifier: MIT
#include "platform/replay/player.h"

#include <utility>

namespace replay {

player make_player(replay r) {
  sort_by_position(r.events);
  return player{std::move(r), 0};
}

void deliver_due(player& p, std::uint64_t presentations, std::uint32_t waits, void (*deliver)(std::uint8_t)) {
  const std::size_t until = due_until(p.played.events, p.next, presentations, waits);
  while (p.next < until) deliver(p.played.events[p.next++].byte);
}

bool quit_due(const player& p, std::uint64_t presentations) {
  return presentations >= presentations_to_play(p.played);
}

}  // namespace replay
