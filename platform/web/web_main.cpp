// The game in a web page: the page's settings, then the game's own program
// from start to end, then a word in the page about how it ended.
#include <emscripten.h>

#include <cstdint>

#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "platform/web/web_platform.h"

// clang-format off
EM_JS(void, page_program_ended, (int status), { SkylancePage.programEnded(status); });
// clang-format on

// Whether the game shows its game-over page (where a long press of the
// gamepad's Back quits, as N does).
extern "C" EMSCRIPTEN_KEEPALIVE int web_on_game_over() {
  return skylance::shown_screen == skylance::screen_kind::gameover ? 1 : 0;
}

// The screen the game shows (0 none, 1 title, 2 play, 3 game over): the
// on-screen controls of a touch screen offer the keys it asks for.
extern "C" EMSCRIPTEN_KEEPALIVE int web_shown_screen() { return static_cast<int>(skylance::shown_screen); }

namespace {}  // namespace

int main() {
  std::uint32_t seed = 0;
  bool seed_given = false;
  if (!platform::web::configure(&seed, &seed_given)) return 2;
  // The seed the game would take from the clock, taken now so that the
  // run's replay can name it.
  if (!seed_given) seed = skylance::clock_seed();
  skylance::fix_random_seed(seed);
  platform::web::record_run(seed, replay::session::probe_of<skylance::probe_run>);
  const int status = skylance::run_program();
  platform::web::run_ended();
  page_program_ended(status);
  return status;
}
