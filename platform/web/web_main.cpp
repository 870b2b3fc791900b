// The game in a web page: the page's settings, then the game's own program
// from start to end, recorded as a replay in memory (or a replay watched),
// then a word in the page about how it ended.
#include <cstdint>
#include <ctime>
#include <optional>

#include "game/flow.h"
#include "game/hooks.h"
#include "game/state.h"
#include "platform/platform.h"
#include "platform/replay/session.h"
#include "platform/web/gamepad.h"
#include "platform/web/options.h"
#include "platform/web/page.h"

namespace {

// The game seeds its random numbers from the low 16 bits of the calendar
// time; the run takes that seed now so that its replay can name it.
constexpr std::uint32_t kSeedMask = 0xFFFF;

replay::session::game_probe probe() {
  const bool scoring = skylance::shown_screen == skylance::screen_kind::playing ||
                       skylance::shown_screen == skylance::screen_kind::gameover;
  return {skylance::game_number, scoring, skylance::score};
}

// Where a long press of the gamepad's Back quits, as N does.
bool on_game_over() { return skylance::shown_screen == skylance::screen_kind::gameover; }

}  // namespace

int main() {
  std::optional<std::uint32_t> given;
  if (!platform::web::options::read(given)) return 2;
  const std::uint32_t seed = given.value_or(static_cast<std::uint32_t>(std::time(nullptr)) & kSeedMask);
  skylance::fix_random_seed(seed);
  platform::web::gamepad::set_game_over_test(on_game_over);
  if (!replay::session::playing()) replay::session::record_in_memory(seed, probe);
  const int status = skylance::run_program();
  replay::session::finish(platform::quit_requested());
  platform::web::page::program_ended(status);
  return status;
}
