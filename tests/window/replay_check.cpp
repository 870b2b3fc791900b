// SPDX-License-Identifier: MIT
// The window build records what it plays: under SDL's dummy drivers, key
// events pushed at random moments of the real clock (many while the game
// waits for a sound cue, many right at a presentation, some while the data
// files load) drive a run of a few thousand presentations, and the frames
// that skylance-run --replay gives for the replay it wrote are the frames
// the window presented, one by one.
//
// Each run is a process of its own (a quit request lasts for the rest of a
// process, as it does for the game).
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/chance.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "platform/platform.h"
#include "platform/replay/replay_file.h"
#include "platform/sdl/replay_entry.h"
#include "platform/sdl/timing.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = SKYLANCE_DATA_DIR;

enum class pattern {
  fire_and_fly,  // Space and the arrows, now and then, some quick after another
  bursts,        // a handful of events at once, then a pause
  restarts,      // Escape and Enter for new games, S, keys the game ignores
};

struct run_case {
  const char* name;
  std::uint32_t seed;
  pattern keys;
  std::uint64_t presentations;  // the run is ended once this many are made
  bool watch;                   // the replay is also watched in the window (skylance --replay)
};

void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

std::uint64_t presentations_in(const fs::path& hashes) {
  std::error_code ec;
  const auto size = fs::file_size(hashes, ec);
  return ec ? 0 : size / 17;  // 16 hex digits and a newline each
}

void push_key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sc;
  SDL_PushEvent(&e);
}

// Presses and releases keys from its own thread until the run has made its
// presentations, then closes the window.
void press_keys(const run_case& c, const fs::path& hashes, const std::atomic<bool>& over) {
  std::mt19937 engine(c.seed * 7919u + static_cast<unsigned>(c.keys));
  auto random = [&engine] { return static_cast<unsigned>(engine()); };
  auto chance = [&](int in) { return static_cast<int>(random() % static_cast<unsigned>(in)) == 0; };
  auto sleep_us = [](unsigned us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); };
  while (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !over) sleep_us(50);
  // At once: while the data files load, before the title is tested.
  push_key(SDL_SCANCODE_RETURN, true);
  push_key(SDL_SCANCODE_RETURN, false);
  const SDL_Scancode arrows[] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT};
  const SDL_Scancode ignored[] = {SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_RCTRL, SDL_SCANCODE_PAUSE,
                                  SDL_SCANCODE_A};
  while (!over && presentations_in(hashes) < c.presentations) {
    const int burst = c.keys == pattern::bursts ? 3 + static_cast<int>(random() % 8) : 1;
    for (int i = 0; i < burst; ++i) {
      const unsigned pick = random() % 10;
      if (pick < 4) {
        push_key(SDL_SCANCODE_SPACE, random() % 2 == 0);
      } else if (pick < 8) {
        push_key(arrows[random() % 4], random() % 2 == 0);
      } else if (c.keys == pattern::restarts && chance(4)) {
        const SDL_Scancode k = chance(3)   ? SDL_SCANCODE_ESCAPE
                               : chance(2) ? SDL_SCANCODE_S
                                           : SDL_SCANCODE_RETURN;
        push_key(k, true);
        push_key(k, false);
      } else if (c.keys == pattern::restarts) {
        push_key(ignored[random() % 4], random() % 2 == 0);
      } else {
        push_key(SDL_SCANCODE_RETURN, true);
        push_key(SDL_SCANCODE_RETURN, false);
      }
      if (c.keys == pattern::bursts) sleep_us(random() % 300);
    }
    // Mostly short gaps: several events fall in one frame, in its waits and
    // at its edges; now and then a longer one.
    sleep_us(c.keys == pattern::bursts ? 5000 + random() % 40000
             : chance(5)               ? random() % 40000
                                       : random() % 4000);
  }
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// The child: the window build's own run, recorded into `state`.
[[noreturn]] void record_run(const run_case& c, const fs::path& dir) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  setenv("SKYLANCE_FRAME_HASHES", (dir / "window.hashes").c_str(), 1);
  if (chdir(kData.c_str()) != 0) std::_Exit(10);
  const platform::replay_entry::started run = platform::replay_entry::start(
      "", 1, c.seed, replay::data_digest("."), replay::session::probe_of<skylance::probe_run>);
  if (run.refused >= 0) std::_Exit(11);
  skylance::fix_random_seed(run.seed);
  // Four times the pace: a few thousand presentations in seconds. The
  // waits shrink with the frames, so their share of a frame stays.
  platform::timing::set_speed(4);
  std::atomic<bool> over{false};
  std::thread presser(press_keys, std::cref(c), dir / "window.hashes", std::cref(over));
  const int status = skylance::run_program();
  over = true;
  presser.join();
  platform::replay_entry::end();
  std::_Exit(status);
}

// The child: the replay watched in the window at four times the pace, as
// skylance --replay FILE --speed 4 does.
[[noreturn]] void watch_run(const fs::path& replay_file, const fs::path& dir) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_STATE_HOME", (dir / "watch-state").c_str(), 1);
  setenv("SKYLANCE_FRAME_HASHES", (dir / "watched.hashes").c_str(), 1);
  if (chdir(kData.c_str()) != 0) std::_Exit(10);
  const platform::replay_entry::started run =
      platform::replay_entry::start(replay_file.string(), 4, skylance::clock_seed(), replay::data_digest("."),
                                    replay::session::probe_of<skylance::probe_run>);
  if (run.refused >= 0) std::_Exit(11);
  skylance::fix_random_seed(run.seed);
  const int status = skylance::run_program();
  platform::replay_entry::end();
  std::_Exit(status);
}

std::vector<std::string> trace_frames(const std::string& trace, std::string* first_screen) {
  std::vector<std::string> frames;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const std::size_t f = line.find("\"frame\":\"");
    frames.push_back(f == std::string::npos ? "?" : line.substr(f + 9, 16));
    if (frames.size() == 1) {
      const std::size_t s = line.find("\"screen\":\"");
      *first_screen = s == std::string::npos ? "?" : line.substr(s + 10, line.find('"', s + 10) - s - 10);
    }
  }
  return frames;
}

class WindowReplay : public ::testing::TestWithParam<run_case> {};

TEST_P(WindowReplay, TheRunnerGivesTheFramesTheWindowPresented) {
  const run_case& c = GetParam();
  char pattern_text[] = "/tmp/skylance-window-replay-XXXXXX";
  ASSERT_NE(mkdtemp(pattern_text), nullptr);
  const fs::path dir = pattern_text;

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) record_run(c, dir);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

  std::vector<fs::path> replays;
  for (const auto& e : fs::directory_iterator(dir / "state" / "skylance" / "replays"))
    replays.push_back(e.path());
  ASSERT_EQ(replays.size(), 1u);
  ASSERT_TRUE(replays[0].string().ends_with(".replay")) << replays[0];
  replay::replay r;
  replay::replay_error error;
  const std::string text = fixture::read_file(replays[0].string());
  ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.line << ": " << error.message;
  ASSERT_TRUE(r.end);
  EXPECT_TRUE(r.end->quit);
  EXPECT_EQ(r.head.seed, c.seed);

  std::size_t in_waits = 0;
  std::size_t while_loading = 0;
  for (const replay::KeyEvent& e : r.events) {
    in_waits += e.wait > 0 ? 1 : 0;
    while_loading += e.at == 0 ? 1 : 0;
  }
  std::printf("%s: %llu presentations, %zu key bytes, %zu of them during a wait, %zu while loading\n", c.name,
              static_cast<unsigned long long>(r.end->presentations), r.events.size(), in_waits,
              while_loading);
  EXPECT_GE(r.end->presentations, c.presentations);
  EXPECT_GT(in_waits, 0u) << "no byte arrived during a sound cue's wait";

  const fixture::program_result replayed = fixture::run_runner(
      {"--data", kData, "--replay", replays[0].string(), "--trace", (dir / "replay.jsonl").string()},
      (dir / "runner").string());
  EXPECT_EQ(replayed.status, 0) << replayed.err;  // 4: the scores or the length differ
  EXPECT_EQ(replayed.out.rfind("scores", 0), 0u);

  std::string first_screen;
  const std::vector<std::string> runner =
      trace_frames(fixture::read_file((dir / "replay.jsonl").string()), &first_screen);
  std::vector<std::string> window;
  std::istringstream in(fixture::read_file((dir / "window.hashes").string()));
  for (std::string line; std::getline(in, line);) window.push_back(line);
  ASSERT_EQ(window.size(), r.end->presentations);
  ASSERT_EQ(runner.size(), window.size());
  for (std::size_t n = 0; n < window.size(); ++n) {
    ASSERT_EQ(runner[n], window[n]) << "presentation " << n << " differs";
  }
  if (c.watch) {
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) watch_run(replays[0], dir);
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(fs::exists(dir / "watch-state")) << "watching a replay records nothing";
    std::istringstream watched(fixture::read_file((dir / "watched.hashes").string()));
    std::size_t n = 0;
    for (std::string line; std::getline(watched, line); ++n) {
      ASSERT_LT(n, window.size());
      ASSERT_EQ(line, window[n]) << "presentation " << n << " of the watched replay differs";
    }
    EXPECT_EQ(n, window.size());
  }
  if (while_loading > 0 && r.events.front().byte == 0x1C) {
    EXPECT_EQ(first_screen, "play") << "Enter pressed while loading skips the title";
  }
  fs::remove_all(dir);
}

const run_case kCases[] = {
    {"fire_and_fly_seed_1", 1, pattern::fire_and_fly, 2500, true},
    {"bursts_seed_4242", 4242, pattern::bursts, 2500, false},
    {"restarts_seed_65535", 65535, pattern::restarts, 2500, false},
};

INSTANTIATE_TEST_SUITE_P(Runs, WindowReplay, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<run_case>& p) {
                           return std::string(p.param.name);
                         });

std::vector<std::uint8_t> received;
void keep_byte() { received.push_back(platform::read_keyboard_port()); }

// The game loads its data files between installing its handler and its
// title's first test, with no presentation and no wait between: the window
// hands over what was pressed meanwhile when the game says the data files
// are loaded (not before, when the picture's palette is set), so that
// Enter pressed while loading skips the title, as on the runner (whose
// bytes at 0 arrive with the handler).
TEST(WindowLoading, KeysPressedWhileLoadingReachTheHandlerBeforeTheFirstPresentation) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::set_video_mode(0x13);
  const platform::KeyboardHandler before = platform::install_keyboard_handler(keep_byte);
  push_key(SDL_SCANCODE_RETURN, true);  // while the files load
  push_key(SDL_SCANCODE_RETURN, false);
  EXPECT_TRUE(received.empty());
  const std::uint8_t palette[768] = {};
  platform::set_palette(palette);
  EXPECT_TRUE(received.empty());
  platform::data_loaded();
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x1C, 0x9C}));
  platform::install_keyboard_handler(before);
  platform::set_video_mode(0x03);
}

}  // namespace
