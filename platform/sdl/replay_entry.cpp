// SPDX-License-Identifier: MIT
#include "platform/sdl/replay_entry.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/say.h"
#include "platform/common/os.h"
#include "platform/platform.h"
#include "platform/replay/key_script.h"
#include "platform/replay/replay_writer.h"
#include "platform/replay/session.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/timing.h"

namespace platform::replay_entry {
namespace {

// Lands in started.refused; main() takes any value of 0 or more there as the exit status and ends
// before the game runs.
constexpr int kBadReplay = 2;

// Opened by start() and closed by end(); null whenever no hashes are being written.
std::FILE* g_frame_log = nullptr;

}  // namespace

// A replay passes three checks in turn (readable, parsed, same data files), and each failure
// returns before the speed is set or playback begins. One that is merely cut short is still
// played.
started start(const std::string& replay_file, int speed, std::uint32_t seed, const std::string& data,
              replay::session::probe_fn probe) {
  // SKYLANCE_FRAME_HASHES=FILE: each presented frame's hash, for the tests
  // that hold a run against its replay.
  if (const char* path = std::getenv("SKYLANCE_FRAME_HASHES"); path && *path) {
    g_frame_log = os::open_file(path, "wb");
    if (!g_frame_log) skylance::say("cannot write the frame hashes %s", path);
    if (g_frame_log) std::setvbuf(g_frame_log, nullptr, _IOLBF, 0);  // a line per presentation, at once
    // Null is handed on when the file could not be opened, so the run continues without a log.
    replay::session::log_frames(g_frame_log);
  }
  if (replay_file.empty()) {
    replay::session::record(replay::default_folder(), seed, data, probe, std::time(nullptr));
    return {-1, seed};
  }
  std::string text;
  std::string why;
  if (!replay::read_replay(replay_file, text, why)) {
    skylance::say("cannot read the replay %s: %s", replay_file.c_str(), why.c_str());
    return {kBadReplay, 0};
  }
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text, r, error)) {
    skylance::say("%s:%d: %s", replay_file.c_str(), error.line, error.message.c_str());
    return {kBadReplay, 0};
  }
  if (std::string refused; !replay::same_data_files(r.head, data, replay_file, "show", refused)) {
    skylance::say("%s", refused.c_str());
    return {kBadReplay, 0};
  }
  if (!r.end) {
    skylance::say("%s:%d: cut short (the run did not end): shown up to where it ends", replay_file.c_str(),
                  r.lines + (r.cut_mid_line ? 1 : 0));
  }
  // Copied out first, because r is moved into the session below and must not be read afterwards.
  const std::uint32_t played_seed = r.head.seed;
  timing::set_speed(speed);
  replay::session::play(std::move(r), keyboard::deliver_byte);
  return {-1, played_seed};
}

void end() {
  // quit_requested() stays true once asked, so a quit still counts here after the display has
  // closed.
  replay::session::finish(quit_requested(), !display::failed_to_open());
  if (g_frame_log) std::fclose(g_frame_log);
  g_frame_log = nullptr;
  replay::session::log_frames(nullptr);
}

}  // namespace platform::replay_entry
