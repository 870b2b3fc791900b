// SPDX-License-Identifier: MIT
// skylance-soak: the whole program on the headless machine, played game
// after game by the runner's monkey for a given number of presentations.
//
// After every presentation the object list and the game state are checked
// (a violation: one line, status 3). The heap is measured at the start of
// every game's play, when the player's craft is made: by then everything of
// the previous game has been released and this game's pages and strip
// buffers are in place, so every game should start from the same figure. A
// heap that is larger at the start of the last game than at the start of
// the second (that is, after the last game than after the first) fails the
// soak with status 4. Leaks are left to LeakSanitizer at exit.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/hooks.h"
#include "game/objects.h"
#include "game/state.h"
#include "platform/headless/headless.h"
#include "tools/skylance-run/check.h"
#include "tools/skylance-run/monkey.h"
#include "tools/skylance-run/records.h"

#if defined(__SANITIZE_ADDRESS__)
#define SKYLANCE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKYLANCE_SOAK_ASAN 1
#endif
#endif

#ifdef SKYLANCE_SOAK_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC installs the sanitizer runtime without its interface headers.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes(void);
}
#endif
#else
#include <malloc.h>
#endif

namespace {

constexpr int kStatusUsage = 2;
constexpr int kStatusCheckFailed = 3;
constexpr int kStatusHeapGrew = 4;

// ---- the heap -------------------------------------------------------------

// Everything the process holds, the headless machine's own records (its
// tone log) included.
std::size_t heap_in_use() {
#ifdef SKYLANCE_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

const char* heap_meter() {
#ifdef SKYLANCE_SOAK_ASAN
  return "AddressSanitizer's count of allocated bytes";
#else
  return "mallinfo2 (arena and mapped blocks in use)";
#endif
}

// Heap at the start of play of game n, at [n - 1].
std::vector<std::size_t> game_start_heap;
std::size_t most_listed = 0;
std::size_t most_tones = 0;  // speaker requests in one frame

void on_allocated(skylance::NODE* node) {
  // The first record of a game is its player's craft.
  if (skylance::game_number > static_cast<int>(game_start_heap.size())) {
    game_start_heap.resize(static_cast<std::size_t>(skylance::game_number), 0);
    game_start_heap.back() = heap_in_use();
  }
  skylance_run::record_made(node);
}

void on_released(skylance::NODE* node) { skylance_run::record_released(node); }

// The monkey seldom scores much, so every other game is moved on to 5001
// points after its first frame (as skylance-run --start-score does): the
// awards and the boss fights then come up in the soak too.
constexpr std::uint32_t kLateGameScore = 5001;
int late_game = 0;  // the last game moved on
std::size_t bosses_seen = 0;
std::size_t bosses_destroyed = 0;
const skylance::NODE* boss_on_show = nullptr;

void move_every_other_game_on() {
  if (skylance::shown_screen != skylance::screen_kind::playing || skylance::game_number == late_game) return;
  late_game = skylance::game_number;
  if (skylance::game_number % 2 == 0) skylance::score = kLateGameScore;
}

void count_bosses() {
  const skylance::NODE* boss = nullptr;
  for (const skylance::NODE* n = skylance::head_node; n != nullptr; n = n->next) {
    if (n->c == 31 || (n->c >= 35 && n->c <= 38)) boss = n;
  }
  if (boss != nullptr && boss != boss_on_show) ++bosses_seen;
  if (boss != nullptr && boss->c == 38) ++bosses_destroyed;
  boss_on_show = boss;
}

void on_presentation(const platform::headless::Presentation& p) {
  move_every_other_game_on();
  count_bosses();
  const std::string problem = skylance_run::check_invariants();
  if (!problem.empty()) {
    std::fprintf(stderr, "skylance-soak: check failed at presentation %" PRIu64 " (game %d): %s\n", p.number,
                 skylance::game_number, problem.c_str());
    std::fflush(stderr);
    std::_Exit(kStatusCheckFailed);
  }
  std::size_t listed = 0;
  for (const skylance::NODE* n = skylance::head_node; n != nullptr; n = n->next) ++listed;
  if (listed > most_listed) most_listed = listed;
  most_tones = std::max(most_tones, platform::headless::tone_log().size());
}

#ifndef SKYLANCE_SOAK_ASAN
// The allocator's per-thread cache keeps freed blocks that mallinfo2 still
// counts as in use, which would blur the figures; the soak runs itself
// again with that cache switched off.
constexpr const char* kNoCache = "glibc.malloc.tcache_count=0";

void run_without_malloc_cache(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables != nullptr && std::strstr(tunables, kNoCache) != nullptr) return;
  const std::string value =
      tunables != nullptr && *tunables ? std::string(tunables) + ":" + kNoCache : kNoCache;
  ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
  ::execv("/proc/self/exe", argv);
  std::fprintf(stderr, "skylance-soak: cannot start again without the allocator's cache: %s\n",
               std::strerror(errno));
}
#endif

bool parse_number(const char* text, std::uint64_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

int usage(const char* problem) {
  std::fprintf(stderr,
               "skylance-soak: %s\nusage: skylance-soak --frames N [--data DIR] [--seed N] [--monkey N]\n",
               problem);
  return kStatusUsage;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef SKYLANCE_SOAK_ASAN
  run_without_malloc_cache(argv);
#endif
  std::optional<std::uint64_t> frames;
  std::uint64_t seed = 1;
  std::optional<std::uint64_t> monkey_seed;
  const char* data_dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    std::uint64_t n = 0;
    if (opt == "--data" && value != nullptr) {
      data_dir = value;
    } else if ((opt == "--frames" || opt == "--seed" || opt == "--monkey") && parse_number(value, n)) {
      if (opt == "--frames") frames = n;
      if (opt == "--seed") seed = n;
      if (opt == "--monkey") monkey_seed = n;
    } else {
      return usage(("bad option " + opt).c_str());
    }
    ++i;
  }
  if (!frames || *frames == 0 || *frames > INT64_MAX) return usage("--frames N (at least 1) is needed");
  if (seed > UINT32_MAX) return usage("--seed must be 0..4294967295");
  if (data_dir != nullptr && ::chdir(data_dir) != 0) {
    std::fprintf(stderr, "skylance-soak: cannot enter the data folder %s: %s\n", data_dir,
                 std::strerror(errno));
    return kStatusUsage;
  }

  namespace headless = platform::headless;
  headless::reset();
  headless::set_frame_limit(static_cast<std::int64_t>(*frames));
  headless::set_key_source(skylance_run::make_monkey(monkey_seed.value_or(seed)));
  headless::set_present_hook(on_presentation);
  skylance::fix_random_seed(static_cast<std::uint32_t>(seed));
  // The checks ask for the serial number of every listed record. The table
  // is made large enough up front that it never grows during the soak: its
  // own memory then stays the same from game to game.
  skylance_run::reset_record_ids(1 << 15);
  game_start_heap.reserve(1 << 16);
  skylance::set_node_watch({on_allocated, on_released});

  const std::size_t heap_before = heap_in_use();
  const auto started = std::chrono::steady_clock::now();
  const int status = skylance::run_program();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::size_t heap_after = heap_in_use();

  skylance::set_node_watch({nullptr, nullptr});
  headless::set_present_hook(nullptr);

  const std::uint64_t made = headless::presentations_made();
  const std::size_t games = game_start_heap.size();
  std::printf("skylance-soak: %" PRIu64 " presentations, %zu games, %.1f s (%.0f presentations a second)\n",
              made, games, seconds, seconds > 0 ? static_cast<double>(made) / seconds : 0.0);
  std::printf("  seed %" PRIu64 ", monkey %" PRIu64
              "; at most %zu objects listed at once, %zu speaker requests in one frame\n",
              seed, monkey_seed.value_or(seed), most_listed, most_tones);
  std::printf("  every other game from %u points: %zu bosses came, %zu destroyed\n", kLateGameScore,
              bosses_seen, bosses_destroyed);
  std::printf("  heap (%s):\n", heap_meter());
  std::printf("    before the run           %zu bytes\n", heap_before);
  if (games >= 1) std::printf("    start of game 1's play   %zu bytes\n", game_start_heap[0]);
  if (games >= 2) {
    std::size_t largest = 0;
    for (std::size_t h : game_start_heap) largest = h > largest ? h : largest;
    std::printf("    after the first game     %zu bytes (start of game 2's play)\n", game_start_heap[1]);
    std::printf("    after the last game      %zu bytes (start of game %zu's play)\n", game_start_heap.back(),
                games);
    std::printf("    largest at a game start  %zu bytes\n", largest);
  }
  std::printf("    after the run            %zu bytes\n", heap_after);
  std::fflush(stdout);

  if (status != 0) {
    std::fprintf(stderr, "skylance-soak: the program ended with status %d\n", status);
    return status;
  }
  if (made != *frames) {
    std::fprintf(stderr, "skylance-soak: %" PRIu64 " presentations made, %" PRIu64 " asked for\n", made,
                 *frames);
    return kStatusCheckFailed;
  }
  if (games < 2) {
    std::fprintf(stderr, "skylance-soak: only %zu game in %" PRIu64 " presentations: no heap to compare\n",
                 games, made);
    return kStatusHeapGrew;
  }
  if (game_start_heap.back() > game_start_heap[1]) {
    std::fprintf(stderr, "skylance-soak: the heap grew by %zu bytes from the first game to the last\n",
                 game_start_heap.back() - game_start_heap[1]);
    return kStatusHeapGrew;
  }
  if (heap_after > heap_before) {
    std::fprintf(stderr, "skylance-soak: the program still holds %zu bytes after the run\n",
                 heap_after - heap_before);
    return kStatusHeapGrew;
  }
  return 0;
}
