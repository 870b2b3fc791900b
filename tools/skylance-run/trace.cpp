// SPDX-License-Identifier: MIT
#include "tools/skylance-run/trace.h"

#include <cstdio>
#include <unordered_set>

#include "game/actors.h"
#include "game/hooks.h"
#include "game/state.h"
#include "platform/common/fnv1a.h"
#include "platform/platform.h"
#include "tools/skylance-run/records.h"

namespace skylance_run {

namespace {

// The make_sound calls since the last take_tones().
std::vector<tone_call>& tones() {
  // Shared by on_sound, which appends, and by start_recording and take_tones, which empty it.
  static std::vector<tone_call> calls;
  return calls;
}

void on_allocated(skylance::NODE* node) { record_made(node); }
void on_released(skylance::NODE* node) { record_released(node); }
void on_sound(std::int16_t a, std::int16_t b) { tones().push_back({a, b}); }

const char* screen_name(skylance::screen_kind screen) {
  switch (screen) {
    case skylance::screen_kind::title:
      return "title";
    case skylance::screen_kind::playing:
      return "play";
    case skylance::screen_kind::gameover:
      return "gameover";
    case skylance::screen_kind::none:
      break;
  }
  return "none";
}

void append_number(std::string& out, long long value) { out += std::to_string(value); }

void append_object(std::string& out, const skylance::NODE& node) {
  out += "{\"id\":";
  // A listed record without a serial number shows as id 0.
  append_number(out, static_cast<long long>(record_id(&node)));
  out += ",\"x\":";
  append_number(out, node.x);
  out += ",\"y\":";
  append_number(out, node.y);
  out += ",\"xspeed\":";
  append_number(out, node.xspeed);
  out += ",\"yspeed\":";
  append_number(out, node.yspeed);
  out += ",\"live\":";
  append_number(out, node.live);
  out += ",\"chong\":";
  // The unset marker becomes null, so that a reader cannot mistake it for a real value.
  if (node.chong == skylance::kUnsetField) {
    out += "null";
  } else {
    append_number(out, node.chong);
  }
  out += ",\"c\":";
  append_number(out, node.c);
  out += ",\"action\":";
  // Behaviour names are plain identifiers: nothing in them needs escaping.
  if (const char* name = skylance::action_name(node.action)) {
    out += '"';
    out += name;
    out += '"';
  } else {
    out += "null";
  }
  out += '}';
}

}  // namespace

void start_recording() {
  // Numbers and tones are cleared before the watchers go in, so the first record reported
  // afterwards gets number 1.
  reset_record_ids();
  tones().clear();
  skylance::set_node_watch({on_allocated, on_released});
  skylance::set_sound_watch(on_sound);
}

void stop_recording() {
  // Only the watchers are removed: the serial numbers and any tones not yet taken stay readable.
  skylance::set_node_watch({nullptr, nullptr});
  skylance::set_sound_watch(nullptr);
}

std::vector<tone_call> take_tones() {
  std::vector<tone_call> taken;
  // The swap hands over the calls and leaves the shared list empty, so each call is returned once.
  taken.swap(tones());
  return taken;
}

// The parameter hides the function tones() in here, so building a line does not empty the shared
// list; the caller passes in what it took. The game's values are read from its globals at the time
// of the call, so the line must be built before the game runs on.
std::string trace_line(const platform::headless::Presentation& p, const std::vector<tone_call>& tones) {
  using namespace skylance;
  std::string out;
  out.reserve(256);
  out += "{\"n\":";
  append_number(out, static_cast<long long>(p.number));
  out += ",\"screen\":\"";
  out += screen_name(shown_screen);
  out += "\",\"game\":";
  append_number(out, game_number);
  out += ",\"ms\":";
  // Whole milliseconds, rounded down: 1999 microseconds give 1.
  append_number(out, static_cast<long long>(p.clock_us / 1000));
  out += ",\"score\":";
  append_number(out, static_cast<long long>(score));
  out += ",\"bonus\":";
  append_number(out, bonus);
  out += ",\"sw_king\":";
  append_number(out, sw_king);
  out += ",\"nbullets\":";
  append_number(out, nbullets);
  out += ",\"sw_sound\":";
  append_number(out, sw_sound);
  out += ",\"tones\":[";
  for (std::size_t i = 0; i < tones.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    append_number(out, tones[i].a);
    out += ',';
    append_number(out, tones[i].b);
    out += ']';
  }
  char hash[24];
  // Sixteen hex digits with leading zeros, so equal screens give equal text. Only the screen bytes
  // are hashed; a change of palette alone does not show.
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(platform::fnv1a64(p.screen, platform::kScreenBytes)));
  out += "],\"frame\":\"";
  out += hash;
  out += "\",\"player\":";
  // play is followed only while the playing screen is shown; on the others the player is null,
  // even if the pointer is set.
  if (shown_screen == screen_kind::playing && play != nullptr) {
    append_object(out, *play);
  } else {
    out += "null";
  }
  out += ",\"objects\":[";
  // The walk stops at a repeated record, so that a broken list (which
  // --check reports) cannot make the line endless.
  std::unordered_set<const NODE*> seen;
  bool first = true;
  // insert gives false for a record already seen. A list that runs A, B and back to A is written
  // as two objects, and the loop ends before A is repeated.
  for (const NODE* node = head_node; node != nullptr && seen.insert(node).second; node = node->next) {
    if (!first) out += ',';
    first = false;
    append_object(out, *node);
  }
  out += "]}";
  return out;
}

}  // namespace skylance_run
