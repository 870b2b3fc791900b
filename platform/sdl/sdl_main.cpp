// SPDX-License-Identifier: MIT
// The window build's program: its command line and where its data files
// are (platform/desktop), then the game's own program from start to end.
// On Windows what it says goes to a log file too, and in a box where no
// console shows it (platform/sdl/messages.h).
#include <SDL.h>  // on Windows, SDL's entry point calls this main with UTF-8 arguments

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/say.h"
#include "base/utf8_path.h"
#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "platform/common/os.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/data_folder.h"
#include "platform/platform.h"
#include "platform/replay/best_runs.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/replay_writer.h"
#include "platform/sdl/display.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/messages.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/replay_entry.h"
#include "platform/sdl/score_mark.h"
#include "platform/sdl/settings_file.h"
#include "platform/version.h"

namespace {

namespace fs = std::filesystem;
using skylance::utf8_path;
using skylance::utf8_text;

constexpr int kBadCommandLine = 2;
constexpr int kNoData = 1;

// The end of a run that said why before any window: where nobody saw it
// said, a box says it.
int ended_by_error(int status) {
  platform::messages::show_said_before_end();
  return status;
}

// Where a long press of the gamepad's Back quits, as N does.
bool on_game_over() { return skylance::shown_screen == skylance::screen_kind::gameover; }

// Changes to the folder that holds the data files; false (with a message
// naming the folders looked in) where none does.
bool find_data(const desktop::options& o, const char* argv0) {
  desktop::search_start from;
  from.data_option = o.data;
  if (o.data.empty()) {
    std::error_code ec;
    from.current = fs::current_path(ec);
    if (const char* env = std::getenv("SKYLANCE_DATA")) from.data_variable = env;
#ifdef _WIN32
    (void)argv0;
    if (char* base = SDL_GetBasePath()) {  // UTF-8, with the separator at its end
      from.program_folder = utf8_path(base).parent_path();
      SDL_free(base);
    }
#else
    from.program_folder = desktop::program_folder(argv0);
#endif
  }
  const std::vector<fs::path> folders = desktop::data_folders(from);
  if (desktop::enter_data_folder(folders)) return true;
  std::string message = desktop::no_data_message(folders);
  skylance::say("%s", message.c_str());
#ifdef _WIN32
  // A windowed program is mostly started from the desktop: the box says it
  // too, as it says a damaged data file.
  message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
  platform::show_fatal_message(message.c_str());
#endif
  return false;
}

// The best `count` kept runs of the replays folder played with the data
// files of digest `data`, best first.
std::vector<replay::best_run> kept_runs(const std::string& data, std::size_t count) {
  const std::string folder = replay::default_folder();
  if (folder.empty()) return {};
  return replay::best_runs(folder, data, count);
}

// `--replay best` or `--replay N`: the path of the run of that rank among
// `runs` (the best ones, best first); false (said) where there is none.
bool replay_of_rank(const std::vector<replay::best_run>& runs, int rank, std::string& path) {
  if (replay::default_folder().empty()) {
    skylance::say("no replays folder to watch a kept run from: %s", platform::os::no_user_folder());
    return false;
  }
  if (runs.size() < static_cast<std::size_t>(rank)) {
    if (runs.empty()) {
      skylance::say("no kept run with a score to watch (skylance --scores lists them)");
    } else {
      // %llu, not %zu: the Windows build's C library knows only the former
      skylance::say("only %llu kept run%s with a score: no run of rank %d (skylance --scores lists them)",
                    static_cast<unsigned long long>(runs.size()), runs.size() == 1 ? "" : "s", rank);
    }
    return false;
  }
  // As UTF-8 both ways: on Windows a plain string is read in the ANSI code page.
  path = utf8_text(utf8_path(replay::default_folder()) /
                   utf8_path(runs[static_cast<std::size_t>(rank) - 1].name));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  platform::quit_signals::keep_on_past_file_size_limit();
  platform::messages::start();
  desktop::options o;
  std::string problem;
  if (!desktop::parse_command_line(argc, argv, o, problem)) {
    skylance::say("%s", problem.c_str());
    return ended_by_error(kBadCommandLine);
  }
  if (o.help) {
    platform::messages::show(desktop::help_text(),
                             "The options, the keys and where the game keeps its files are in README.txt "
                             "beside skylance.exe; skylance.exe --help in a Command Prompt lists them too.");
    return 0;
  }
  if (o.version) {
    platform::messages::show(std::string("skylance ") + platform::kVersion + "\n");
    return 0;
  }
  const int rank = replay::rank_named(o.replay);  // a file of such a name is ./N
  const bool by_rank = rank > 0;
  if (!o.replay.empty() && !by_rank) {  // named from here, read from the data folder
    std::error_code ec;
    const fs::path whole = fs::absolute(utf8_path(o.replay), ec);
    if (!ec) o.replay = utf8_text(whole);
  }
  if (!find_data(o, argc > 0 ? argv[0] : nullptr)) return kNoData;
  // The data files' digest, once: the kept runs that count, a replay's
  // check and this run's own replay all name it.
  const std::string data = replay::data_digest(".");
  if (o.scores) {
    if (replay::default_folder().empty()) {
      skylance::say("no replays folder: %s", platform::os::no_user_folder());
      return ended_by_error(kBadCommandLine);
    }
    platform::messages::show(replay::listing(kept_runs(data, replay::kListedRuns), replay::default_folder()));
    return 0;
  }
  // The folder read once: the run of the rank asked for, and the best of all.
  const std::vector<replay::best_run> runs = kept_runs(data, by_rank ? static_cast<std::size_t>(rank) : 1);
  if (by_rank && !replay_of_rank(runs, rank, o.replay)) return ended_by_error(kBadCommandLine);
  platform::score_mark::start(replay::session::probe_of<skylance::probe_run>, replay::best_score(runs),
                              !o.replay.empty(),
                              o.replay.empty() ? platform::settings_file::first_start : nullptr);
  const platform::replay_entry::started run =
      platform::replay_entry::start(o.replay, o.speed == 0 ? 1 : o.speed, skylance::clock_seed(), data,
                                    replay::session::probe_of<skylance::probe_run>);
  if (run.refused >= 0) return ended_by_error(run.refused);
  skylance::fix_random_seed(run.seed);
  if (o.fullscreen >= 0) platform::display::start_fullscreen(o.fullscreen == 1);
  if (o.scale > 0) platform::display::start_scale(o.scale);
  platform::keyboard::hold_back_escape_when(skylance::between_games);
  platform::gamepad::set_game_over_test(on_game_over);
  const int status = skylance::run_program();
  platform::replay_entry::end();
  // Without a display the game ends at once, as at a quit request; the
  // display has said why.
  if (platform::display::failed_to_open()) return 1;
  return status;
}
