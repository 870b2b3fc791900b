#include "platform/replay/player.h"

#include <algorithm>
#include <utility>

namespace replay {

player make_player(replay r) {
  std::stable_sort(r.events.begin(), r.events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.at != b.at ? a.at < b.at : a.wait < b.wait;
  });
  return player{std::move(r), 0};
}

void deliver_due(player& p, std::uint64_t presentations, std::uint32_t waits, void (*deliver)(std::uint8_t)) {
  while (p.next < p.played.events.size()) {
    const KeyEvent& e = p.played.events[p.next];
    if (!(e.at < presentations || (e.at == presentations && e.wait <= waits))) break;
    ++p.next;
    deliver(e.byte);
  }
}

bool quit_due(const player& p, std::uint64_t presentations) {
  return presentations >= presentations_to_play(p.played);
}

}  // namespace replay
