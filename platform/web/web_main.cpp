// SPDX-License-Identifier: MIT
// The game in a web page: the page's settings, then the game's own program
// from start to end, recorded as a replay in memory (or a replay watched),
// then a word in the page about how it ended.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>

#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "platform/platform.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/session.h"
#include "platform/web/best_runs.h"
#include "platform/web/gamepad.h"
#include "platform/web/keys.h"
#include "platform/web/options.h"
#include "platform/web/page.h"

namespace {

// Where a long press of the gamepad's Back quits, as N does.
bool on_game_over() { return skylance::shown_screen == skylance::screen_kind::gameover; }

}  // namespace

// The screen the game shows (0 none, 1 title, 2 play, 3 game over): the
// on-screen controls of a touch screen offer the keys it asks for. Here
// rather than in exports.cpp: only the program's entry knows the game.
extern "C" EMSCRIPTEN_KEEPALIVE int web_shown_screen() { return static_cast<int>(skylance::shown_screen); }

int main() {
  // The data files' digest, once: a replay's check, this run's replay and
  // the kept runs that count all name it.
  const std::string data = replay::data_digest(".");
  std::optional<std::uint32_t> given;
  if (!platform::web::options::read(data, given)) return 2;
  // The seed the game would take from the clock, taken now so that the
  // run's replay can name it.
  const std::uint32_t seed = given.value_or(skylance::clock_seed());
  skylance::fix_random_seed(seed);
  platform::web::gamepad::set_game_over_test(on_game_over);
  platform::web::keys::hold_back_escape_when(skylance::between_games);
  if (!replay::session::playing()) {
    replay::session::record_in_memory(seed, data, replay::session::probe_of<skylance::probe_run>);
  }
  platform::web::best_runs::start(replay::session::probe_of<skylance::probe_run>, replay::session::playing(),
                                  data);
  const int status = skylance::run_program();
  replay::session::finish(platform::quit_requested());
  platform::web::best_runs::finished();
  platform::web::page::program_ended(status);
  return status;
}
