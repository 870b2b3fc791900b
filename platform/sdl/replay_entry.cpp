#include "platform/sdl/replay_entry.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "game/hooks.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/replay/replay_writer.h"
#include "platform/replay/session.h"
#include "platform/sdl/display.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/timing.h"

namespace platform::replay_entry {
namespace {

constexpr int kBadReplay = 2;

// The game seeds its random numbers from the low 16 bits of the calendar
// time; the run takes that seed now so that its replay can name it.
constexpr std::uint32_t kSeedMask = 0xFFFF;

replay::session::game_probe probe() {
  const bool scoring = skylance::shown_screen == skylance::screen_kind::playing ||
                       skylance::shown_screen == skylance::screen_kind::gameover;
  return {skylance::game_number, scoring, skylance::score};
}

std::FILE* g_frame_log = nullptr;

}  // namespace

int start(const std::string& replay_file, int speed, std::optional<std::uint32_t> seed) {
  // SKYLANCE_FRAME_HASHES=FILE: each presented frame's hash, for the tests
  // that hold a run against its replay.
  if (const char* path = std::getenv("SKYLANCE_FRAME_HASHES"); path && *path) {
    g_frame_log = std::fopen(path, "w");
    if (!g_frame_log) std::fprintf(stderr, "skylance: cannot write the frame hashes %s\n", path);
    if (g_frame_log) std::setvbuf(g_frame_log, nullptr, _IOLBF, 0);  // a line per presentation, at once
    replay::session::log_frames(g_frame_log);
  }
  if (replay_file.empty()) {
    const std::uint32_t taken = seed.value_or(static_cast<std::uint32_t>(std::time(nullptr)) & kSeedMask);
    skylance::fix_random_seed(taken);
    replay::session::record(replay::default_folder(), taken, probe, std::time(nullptr));
    return -1;
  }
  std::string text;
  std::string why;
  if (!replay::read_replay(replay_file, text, why)) {
    std::fprintf(stderr, "skylance: cannot read the replay %s: %s\n", replay_file.c_str(), why.c_str());
    return kBadReplay;
  }
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text, r, error)) {
    std::fprintf(stderr, "skylance: %s:%d: %s\n", replay_file.c_str(), error.line, error.message.c_str());
    return kBadReplay;
  }
  if (const std::string here = replay::data_digest("."); here != r.head.data) {
    std::fprintf(
        stderr,
        "skylance: %s was recorded by Skylance %s with other data files (digest %s, the data here %s): "
        "it would not show that run\n",
        replay_file.c_str(), r.head.version.c_str(), r.head.data.c_str(), here.c_str());
    return kBadReplay;
  }
  if (!r.end) {
    std::fprintf(stderr, "skylance: %s:%d: cut short (the run did not end): shown up to where it ends\n",
                 replay_file.c_str(), r.lines + (r.cut_mid_line ? 1 : 0));
  }
  skylance::fix_random_seed(r.head.seed);
  timing::set_speed(speed);
  replay::session::play(std::move(r), keyboard::deliver_byte);
  return -1;
}

void end() {
  replay::session::finish(quit_requested(), !display::failed_to_open());
  if (g_frame_log) std::fclose(g_frame_log);
  g_frame_log = nullptr;
  replay::session::log_frames(nullptr);
}

}  // namespace platform::replay_entry
