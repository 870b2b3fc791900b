// SPDX-License-Identifier: MIT
#include "tools/skylance-run/check.h"

#include <cstdint>
#include <unordered_set>

#include "game/actors.h"
#include "game/hooks.h"
#include "game/state.h"
#include "tools/skylance-run/records.h"

namespace skylance_run {

namespace {

std::string out_of_range(const char* what, long value, long low, long high) {
  if (value >= low && value <= high) return {};
  return std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) + ".." +
         std::to_string(high);
}

std::string check_list() {
  using namespace skylance;
  std::unordered_set<const NODE*> seen;
  const NODE* predecessor = nullptr;
  long index = 0;
  for (const NODE* node = head_node; node != nullptr; predecessor = node, node = node->next, ++index) {
    const std::string at = "object " + std::to_string(index) + " of the list";
    if (!seen.insert(node).second) return at + " is listed a second time";
    if (record_id(node) == 0) return at + " is not a live record";
    if (node == play) return at + " is the player's craft";
    if (predecessor == nullptr) {
      if (node->prev != node) return "the head's prev does not refer to the head";
    } else if (node->prev != predecessor) {
      return at + ": prev does not refer to its predecessor";
    }
  }
  // The walk ended, so the last record's next is null.
  return {};
}

// Whether the craft was exploding at the previous presentation of play.
bool exploded_before = false;

std::string check_play_state() {
  using namespace skylance;
  if (shown_screen != screen_kind::playing) {
    exploded_before = false;
    return {};
  }
  if (play == nullptr) return "no player's craft during play";
  // A spent craft (energy 0) is replaced only when play_run runs again. In
  // the frame in which its explosion ends, something can hit it once more
  // after its own turn: another explosion starts and the energy goes below
  // 0, again and again while hits keep coming, without costing more than
  // the one craft. So below 0 is only wrong for a craft that neither
  // explodes now nor did at the previous presentation.
  const bool exploding = play->action == kill_play;
  const long lowest_energy = exploding || exploded_before ? INT16_MIN : 0;
  exploded_before = exploding;
  for (std::string problem :
       {out_of_range("player energy", play->live, lowest_energy, 8),
        out_of_range("player weapon level", play->chong, 1, 4), out_of_range("player x", play->x, 0, 319),
        out_of_range("player y", play->y, 0, 199), out_of_range("sw_king", sw_king, 0, 1)}) {
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace

std::string check_invariants() {
  std::string problem = check_list();
  if (problem.empty()) problem = check_play_state();
  return problem;
}

}  // namespace skylance_run
