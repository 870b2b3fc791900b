// The game in a web page: the page's settings, then the game's own program
// from start to end, then a word in the page about how it ended.
#include <emscripten.h>

#include <cstdint>
#include <ctime>

#include "game/flow.h"
#include "game/hooks.h"
#include "game/state.h"
#include "platform/web/web_platform.h"

// clang-format off
EM_JS(void, page_program_ended, (int status), { SkylancePage.programEnded(status); });
// clang-format on

// Whether the game shows its game-over page (where a long press of the
// gamepad's Back quits, as N does).
extern "C" EMSCRIPTEN_KEEPALIVE int web_on_game_over() {
  return skylance::shown_screen == skylance::screen_kind::gameover ? 1 : 0;
}

namespace {

// The game seeds its random numbers from the low 16 bits of the calendar
// time; the run takes that seed now so that its replay can name it.
constexpr std::uint32_t kSeedMask = 0xFFFF;

replay::session::game_probe probe() {
  const bool scoring = skylance::shown_screen == skylance::screen_kind::playing ||
                       skylance::shown_screen == skylance::screen_kind::gameover;
  return {skylance::game_number, scoring, skylance::score};
}

}  // namespace

int main() {
  std::uint32_t seed = 0;
  bool seed_given = false;
  if (!platform::web::configure(&seed, &seed_given)) return 2;
  platform::web::hold_back_escape_when(skylance::between_games);
  if (!seed_given) seed = static_cast<std::uint32_t>(std::time(nullptr)) & kSeedMask;
  skylance::fix_random_seed(seed);
  platform::web::record_run(seed, probe);
  const int status = skylance::run_program();
  platform::web::run_ended();
  page_program_ended(status);
  return status;
}
