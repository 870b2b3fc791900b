// The window build's program: its command line and where its data files
// are (platform/desktop), then the game's own program from start to end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/say.h"
#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/data_folder.h"
#include "platform/sdl/display.h"
#include "platform/sdl/gamepad.h"
#include "platform/sdl/replay_entry.h"
#include "platform/version.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBadCommandLine = 2;
constexpr int kNoData = 1;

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
    from.program_folder = desktop::program_folder(argv0);
  }
  const std::vector<fs::path> folders = desktop::data_folders(from);
  if (desktop::enter_data_folder(folders)) return true;
  skylance::say("%s", desktop::no_data_message(folders).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  desktop::options o;
  std::string problem;
  if (!desktop::parse_command_line(argc, argv, o, problem)) {
    skylance::say("%s", problem.c_str());
    return kBadCommandLine;
  }
  if (o.help) {
    std::fputs(desktop::help_text().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("skylance %s\n", platform::kVersion);
    return 0;
  }
  if (!o.replay.empty()) {  // named from here, read from the data folder
    std::error_code ec;
    const fs::path whole = fs::absolute(o.replay, ec);
    if (!ec) o.replay = whole.string();
  }
  if (!find_data(o, argc > 0 ? argv[0] : nullptr)) return kNoData;
  const platform::replay_entry::started run =
      platform::replay_entry::start(o.replay, o.speed == 0 ? 1 : o.speed, skylance::clock_seed(),
                                    replay::session::probe_of<skylance::probe_run>);
  if (run.refused >= 0) return run.refused;
  skylance::fix_random_seed(run.seed);
  if (o.fullscreen >= 0) platform::display::start_fullscreen(o.fullscreen == 1);
  platform::gamepad::set_game_over_test(on_game_over);
  const int status = skylance::run_program();
  platform::replay_entry::end();
  // Without a display the game ends at once, as at a quit request; the
  // display has said why.
  if (platform::display::failed_to_open()) return 1;
  return status;
}
