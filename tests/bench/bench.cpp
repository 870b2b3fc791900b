// SPDX-License-Identifier: MIT
// Speed of the game's hot paths on the headless machine, with the real data
// files: one whole frame of a busy scene (activat then page_flip), the strip
// rotation, a large sprite, the picture loader and the sprite loader; and
// beside them a baseline that moves with memcpy as many bytes as one frame
// must move.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/sprite_files.h"
#include "base/int16.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/objects.h"
#include "game/state.h"
#include "graphics/pages.h"
#include "graphics/pcx.h"
#include "graphics/sprites.h"
#include "graphics/strips.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "skylance_bench: %s\n", what);
  std::exit(1);
}

// ---- the busy scene ---------------------------------------------------------

struct placed {
  std::int16_t c;
  ACTIONp action;
  std::int16_t live;
};

// Kinds in the scene: each enemy kind twice, their shots, both capsules and
// three of the player's shots, all standing still. Nothing overlaps, no
// enemy stands in the band where enemies fire, so nothing is hit, nothing
// sounds and nothing leaves: the scene stays as it is frame after frame.
std::vector<placed> scene_kinds() {
  std::vector<placed> kinds;
  for (int round = 0; round < 2; ++round) {
    for (int c = 1; c <= 9; ++c) kinds.push_back({i16(c), enemy_run, 3});
    for (int c = 11; c <= 15; ++c) kinds.push_back({i16(c), enemy_bullet_run, 1});
    kinds.push_back({26, cap_run, 1});
    kinds.push_back({27, cap_run, 1});
  }
  for (int i = 0; i < 3; ++i) kinds.push_back({28, play_bullet_run, 1});
  return kinds;
}

bool overlaps(int x, int y, int w, int h, const NODE* n) {
  return x < n->x + head[n->c].sx + 2 && n->x < x + w + 2 && y < n->y + head[n->c].sy + 2 && n->y < y + h + 2;
}

bool free_at(int x, int y, int w, int h) {
  if (overlaps(x, y, w, h, play)) return false;
  for (const NODE* n = head_node; n != nullptr; n = n->next) {
    if (overlaps(x, y, w, h, n)) return false;
  }
  return true;
}

std::size_t listed() {
  std::size_t count = 0;
  for (const NODE* n = head_node; n != nullptr; n = n->next) ++count;
  return count;
}

// A random seed under which a frame of the scene makes no new enemy and no
// capsule (the boss needs more than 5000 points, the scene has none).
std::uint32_t quiet_seed = 0;

void find_quiet_seed() {
  for (std::uint32_t s = 1;; ++s) {
    seed_random(s);
    random(2000);
    const std::int16_t enemy = random(20);
    const std::int16_t cap = random(600);
    if (enemy != 1 && cap != 1) {
      quiet_seed = s;
      return;
    }
  }
}

void build_scene() {
  make_play();
  for (const placed& k : scene_kinds()) {
    NODE* n = new_node();
    if (n == nullptr) die("no memory for the scene");
    const int w = head[k.c].sx;
    const int h = head[k.c].sy;
    bool done = false;
    for (int y = 24; y + h <= 196 && !done; y += 6) {
      for (int x = 4; x + w <= 316 && !done; x += 6) {
        const bool firing_band = k.action == enemy_run && x > 195 && x < 225;
        if (firing_band || !free_at(x, y, w, h)) continue;
        n->x = i16(x);
        n->y = i16(y);
        done = true;
      }
    }
    if (!done) die("the scene does not fit on the screen");
    n->xspeed = 0;
    n->yspeed = 0;
    n->live = k.live;
    n->chong = 1;
    n->c = k.c;
    n->action = k.action;
    ins_node(n);
  }
  nbullets = 3;
}

// The machine, the data files, the pages and strip buffers of a game, and
// the scene.
void set_up() {
  platform::headless::reset();
  platform::headless::set_pacing(false);
  if (::chdir(SKYLANCE_DATA_DIR) != 0) die("cannot enter the data folder " SKYLANCE_DATA_DIR);
  reset_program_state();
  set_video_mode(0x13);
  make_pattern();
  game_start();
  read_pcx("mugi.pcx", 1);
  read_pcx("mugi.pcx", 2);
  build_scene();
  find_quiet_seed();
}

// The figures only count if the blitter still draws what the plain rule
// says: every rectangle width from 1 to 48 at every source column, over
// pixels of every value (0 half of the time), against a pixel-by-pixel copy
// that leaves colour 0 out.
void check_put_sprite() {
  constexpr int w = 64;
  constexpr int h = 4;
  head[49].sx = w;
  head[49].sy = h;
  std::vector<std::uint8_t> pixels(w * h);
  std::uint32_t r = 12345;
  for (std::uint8_t& p : pixels) {
    r = r * 1103515245u + 12345u;
    p = (r >> 16) & 1 ? 0 : static_cast<std::uint8_t>(r >> 24 | 1);
  }
  std::vector<std::uint8_t> got(kPageBytes), want(kPageBytes);
  for (int x = 0; x < 16; ++x) {
    for (int width = 1; x + width <= w && width <= 48; ++width) {
      for (std::size_t i = 0; i < got.size(); ++i) got[i] = want[i] = static_cast<std::uint8_t>(i * 7);
      put_sprite(49, i16(x), 1, i16(x + width - 1), 3, pixels.data(), i16(3 + x), 5, got.data());
      for (int row = 0; row < 3; ++row) {
        for (int k = 0; k < width; ++k) {
          const std::uint8_t p = pixels[(1 + row) * w + x + k];
          if (p != 0) want[(5 + row) * 320 + 3 + x + k] = p;
        }
      }
      if (got != want) die("put_sprite does not draw what the plain rule draws");
    }
  }
  head[49] = {};
}

void tear_down() {
  free_node(play);
  play = nullptr;
  while (head_node != nullptr) kill_object(head_node);
  page_off();
  release_patterns();
  set_video_mode(3);
}

// ---- the benchmarks -----------------------------------------------------------

void BM_frame(benchmark::State& state) {
  const std::size_t objects = listed();
  platform::headless::keep_tone_log(true);  // a cue in a measured frame would stay in the log
  const std::size_t tones = platform::headless::tone_log().size();
  for (auto _ : state) {
    seed_random(quiet_seed);
    activat();
    page_flip();
  }
  const bool sounded = platform::headless::tone_log().size() != tones;
  platform::headless::keep_tone_log(false);
  if (listed() != objects || sounded || play->action != play_run) {
    state.SkipWithError("the scene changed while it was measured");
  }
}

// The bytes one frame moves: the two whole pages of page_flip, each strip
// into its work buffer and back, and each strip drawn.
std::size_t frame_bytes() {
  std::size_t bytes = 2 * kPageBytes;
  for (int i = 0; i < 3; ++i) bytes += 3 * static_cast<std::size_t>(head[23 + i].sx * head[23 + i].sy);
  return bytes;
}

// memcpy of the bytes one frame moves: the two whole pages of page_flip,
// each strip into its work buffer and back, and each strip drawn.
void BM_memcpy_baseline(benchmark::State& state) {
  std::vector<std::uint8_t> screen(kPageBytes), work(kPageBytes), backdrop(kPageBytes, 1);
  std::vector<std::uint8_t> strips[3], buffers[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t n = static_cast<std::size_t>(head[23 + i].sx * head[23 + i].sy);
    strips[i].assign(n, 2);
    buffers[i].assign(n, 0);
  }
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      std::memcpy(buffers[i].data(), strips[i].data(), strips[i].size());
      std::memcpy(strips[i].data(), buffers[i].data(), strips[i].size());
      std::memcpy(work.data() + 320 * (60 * i), strips[i].data(), strips[i].size());
    }
    std::memcpy(screen.data(), work.data(), kPageBytes);
    std::memcpy(work.data(), backdrop.data(), kPageBytes);
    benchmark::DoNotOptimize(screen.data());
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(frame_bytes()));
}

void BM_page_flip(benchmark::State& state) {
  for (auto _ : state) {
    page_flip();
    benchmark::ClobberMemory();
  }
}

void BM_rotate_image(benchmark::State& state) {
  for (auto _ : state) {
    rotate_image();
    benchmark::ClobberMemory();
  }
}

// The boss, the largest sprite that objects show, whole on the screen.
void BM_apply_sprite_boss(benchmark::State& state) {
  NODE boss{};
  boss.c = 31;
  boss.x = 150;
  boss.y = 60;
  for (auto _ : state) {
    apply_sprite(&boss);
    benchmark::ClobberMemory();
  }
}

void BM_read_pcx(benchmark::State& state) {
  for (auto _ : state) {
    read_pcx("mugi.pcx", 2);
    benchmark::ClobberMemory();
  }
}

void BM_make_pattern(benchmark::State& state) {
  for (auto _ : state) {
    make_pattern();
    benchmark::ClobberMemory();
  }
}

// With repetitions, the fastest one as well: on a shared machine it is the
// figure least disturbed by others.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_frame)->ComputeStatistics("min", fastest);
BENCHMARK(BM_memcpy_baseline)->ComputeStatistics("min", fastest);
BENCHMARK(BM_page_flip)->ComputeStatistics("min", fastest);
BENCHMARK(BM_rotate_image)->ComputeStatistics("min", fastest);
BENCHMARK(BM_apply_sprite_boss)->ComputeStatistics("min", fastest);
BENCHMARK(BM_read_pcx)->ComputeStatistics("min", fastest);
BENCHMARK(BM_make_pattern)->ComputeStatistics("min", fastest);

}  // namespace

// --scene FILE: writes the busy scene, as the screen shows it after one
// frame, as a binary PPM picture, and ends.
int dump_scene(const char* file) {
  seed_random(quiet_seed);
  activat();
  page_flip();
  std::FILE* f = std::fopen(file, "wb");
  if (f == nullptr) die("cannot write the scene picture");
  std::fprintf(f, "P6\n320 200\n255\n");
  const std::uint8_t* rgb = platform::headless::current_palette();
  for (int i = 0; i < kPageBytes; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int v = rgb[page[0][i] * 3 + c];
      std::fputc((v << 2) | (v >> 4), f);
    }
  }
  const bool ok = std::fclose(f) == 0;
  tear_down();
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--scene") == 0) {
    set_up();
    return dump_scene(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  check_put_sprite();
  set_up();
  std::printf("busy scene: %zu listed objects, the three strips, the heads-up display\n", listed());
  std::printf("bytes one frame moves: %zu; the boss sprite: %d pixels\n", frame_bytes(),
              head[31].sx * head[31].sy);
  std::fflush(stdout);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  tear_down();
  return 0;
}
