// SPDX-License-Identifier: MIT
// Fuzzes the replay reader and the end of a played replay. Input: a replay
// file. Whatever it holds, the reader answers without reading out of
// bounds; a fault names a line of the file; each key byte read is written
// back as a line that reads as the same byte; and the replay played as the
// window and the web page play it ends: a run that would go on past
// kMostPresentations + 1 presentations is a finding (the step limit stands
// in for a run that would never end).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/replay/key_script.h"
#include "platform/replay/player.h"
#include "platform/replay/replay_file.h"

namespace {

std::size_t g_delivered = 0;

void count_byte(std::uint8_t) { ++g_delivered; }

int lines_in(const std::string& text) {
  int n = 0;
  for (char ch : text) n += ch == '\n';
  return n + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text;
  std::string why;
  if (!replay::read_replay(fuzz::write_input(data, size), text, why)) return 0;
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text, r, error)) {
    if (error.line < 1 || error.line > lines_in(text) + 1 || error.message.empty()) std::abort();
    return 0;
  }
  for (const replay::KeyEvent& e : r.events) {
    std::vector<replay::KeyEvent> again;
    replay::key_script_error script_error;
    if (!replay::parse_key_script(replay::event_line(e), again, script_error) || again.size() != 1 ||
        again[0].at != e.at || again[0].wait != e.wait || again[0].byte != e.byte)
      std::abort();
  }

  // Played: the presentations go by, what is due is handed over, until the
  // replay's end. Stretches in which nothing is due are crossed at once.
  const std::size_t events = r.events.size();
  replay::player p = replay::make_player(std::move(r));
  g_delivered = 0;
  std::uint64_t presented = 0;
  while (!replay::quit_due(p, presented)) {
    if (presented > replay::kMostPresentations + 1) std::abort();  // it would not end
    replay::deliver_due(p, presented, UINT32_MAX, count_byte);
    const std::uint64_t next_byte =
        p.next < p.played.events.size() ? p.played.events[p.next].at : replay::kMostPresentations + 2;
    presented = next_byte > presented + 1 ? next_byte : presented + 1;
  }
  if (g_delivered > events) std::abort();
  return 0;
}
