// SPDX-License-Identifier: MIT
// A key byte at its position in a run, and the one rule of when it is due.
//
// Positions count what the machine has done: N presentations made and, in
// the frame that follows, W waits of more than 0 ms begun. Key scripts,
// replays, the headless machine and every back end that plays bytes back
// use these, so that a byte reaches the game at the same step everywhere
// (tools/skylance-run/README.md, "Replays").
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace replay {

struct KeyEvent {
  std::uint64_t at;  // delivered once this many presentations have been made
  std::uint8_t byte;
  // 0: right after presentation number at - 1. N: at the start of the N-th
  // wait (a sound cue's) that the game makes after `at` presentations, so
  // that a byte the game may read later in that frame arrives where it did.
  // A frame with fewer waits gets it with the next presentation.
  std::uint32_t wait = 0;
};

// Whether `e` is due once `presentations` have been made and `waits` waits
// begun in the frame that follows.
constexpr bool is_due(const KeyEvent& e, std::uint64_t presentations, std::uint32_t waits) {
  return e.at < presentations || (e.at == presentations && e.wait <= waits);
}

// Puts events in the order they are due; events with the same position keep
// the order they were given in.
inline void sort_by_position(std::vector<KeyEvent>& events) {
  std::stable_sort(events.begin(), events.end(), [](const KeyEvent& a, const KeyEvent& b) {
    return a.at != b.at ? a.at < b.at : a.wait < b.wait;
  });
}

// Of events in that order, from index `next` on: the index past the last one
// due at (presentations, waits). The events from `next` up to it are the
// ones to hand over now.
inline std::size_t due_until(const std::vector<KeyEvent>& sorted, std::size_t next,
                             std::uint64_t presentations, std::uint32_t waits) {
  while (next < sorted.size() && is_due(sorted[next], presentations, waits)) ++next;
  return next;
}

}  // namespace replay
