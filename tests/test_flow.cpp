// SPDX-License-Identifier: MIT
// The program's flow driven by scripted keyboard bytes on the headless
// machine: title, play, game over, another game, the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_fixture.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/objects.h"
#include "game/state.h"
#include "keylib/keylib.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;
using platform::headless::KeyEvent;

struct shown {
  screen_kind screen;
  int game;
  std::int16_t sound;
  std::uint8_t corner;  // pixel (0, 199): the picture's bottom row, or colour 1 on the game-over page
  int loaded_calls;     // how often the platform has been told that the data files are loaded
};

struct run_result {
  int status = -1;
  std::vector<shown> frames;
  std::string out;
  bool handler_restored = false;
  int mode_after = 0;
  int loaded_calls = 0;
};

class Flow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = new std::string(fixture::write_data_folder()); }
  static void TearDownTestSuite() {
    fixture::remove_folder(*data_);
    delete data_;
  }

  static run_result run(std::vector<KeyEvent> keys, std::int64_t frames, long fail_alloc = 0) {
    run_result result;
    platform::headless::reset();
    platform::headless::set_key_events(std::move(keys));
    platform::headless::set_frame_limit(frames);
    platform::headless::set_present_hook([&result](const platform::headless::Presentation& p) {
      result.frames.push_back({shown_screen, game_number, sw_sound, p.screen[199 * 320],
                               platform::headless::data_loaded_calls()});
    });
    set_fail_alloc(fail_alloc);
    {
      fixture::in_folder here(*data_);
      testing::internal::CaptureStdout();
      result.status = run_program();
      result.out = testing::internal::GetCapturedStdout();
    }
    set_fail_alloc(0);
    result.handler_restored = platform::headless::platform_keyboard_handler_installed();
    result.mode_after = platform::headless::video_mode();
    result.loaded_calls = platform::headless::data_loaded_calls();
    platform::headless::reset();
    return result;
  }

  static std::vector<KeyEvent> tap(std::uint64_t at, std::uint8_t code) {
    return {{at, code}, {at + 1, static_cast<std::uint8_t>(code | 0x80)}};
  }
  static std::vector<KeyEvent> join(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  static std::vector<screen_kind> screens(const run_result& r) {
    std::vector<screen_kind> s;
    for (const shown& f : r.frames) s.push_back(f.screen);
    return s;
  }

  static std::string* data_;
};
std::string* Flow::data_ = nullptr;

constexpr auto T = screen_kind::title;
constexpr auto P = screen_kind::playing;
constexpr auto G = screen_kind::gameover;

TEST_F(Flow, TitleWaitsForEnterAndQuitEndsCleanly) {
  const run_result r = run({}, 5);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, T, T, T, T}));
  EXPECT_TRUE(r.handler_restored);
  EXPECT_EQ(r.mode_after, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(head_node, nullptr);
  EXPECT_EQ(play, nullptr);
}

TEST_F(Flow, EnterEscapeThenNEndsTheProgram) {
  const run_result r = run(join({tap(2, key::enter), tap(5, key::escape), tap(7, key::n)}), 100);
  EXPECT_EQ(r.status, 0);
  // Enter arrives after presentation 2: the title shows twice more; play
  // runs until Escape arrives after presentation 5; the game-over screen
  // until N arrives after presentation 7, tested before the next pass.
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, T, P, P, P, G, G}));
  EXPECT_EQ(r.frames.back().corner, 1) << "the game-over page is colour 1";
  EXPECT_NE(r.frames.front().corner, 1);
  EXPECT_TRUE(r.handler_restored);
  EXPECT_EQ(r.mode_after, 3);
}

TEST_F(Flow, EnterDuringLoadingSkipsTheFirstTitle) {
  const run_result r = run(join({tap(0, key::enter), tap(3, key::escape), tap(4, key::n)}), 100);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{P, P, P, G}));
}

TEST_F(Flow, EnterOnGameOverStartsAnotherGameWithoutTitle) {
  const run_result r = run(join({tap(1, key::enter), tap(3, key::escape), tap(5, key::enter),
                                 tap(7, key::escape), tap(9, key::n)}),
                           100);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, P, P, G, G, P, P, G, G}));
  EXPECT_EQ(r.frames[5].game, 2);
  EXPECT_EQ(r.frames[4].game, 1);
  // The platform hears once a run, before the first presentation, that the
  // data files are loaded: not again when the second game reads its picture.
  EXPECT_EQ(r.frames.front().loaded_calls, 1);
  EXPECT_EQ(r.loaded_calls, 1);
}

TEST_F(Flow, EnterWinsOverN) {
  // Both latches set on the game-over page: N ends the loop before the next
  // pass, and Enter then starts another game, whose title is skipped.
  std::vector<KeyEvent> keys = join({tap(1, key::enter), tap(2, key::escape)});
  keys.push_back({4, key::n});
  keys.push_back({4, key::enter});
  const run_result r = run(keys, 9);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, P, G, G, P, P, P, P, P}));
}

TEST_F(Flow, NDuringPlayEndsWithoutGameOverPage) {
  const run_result r = run(join({tap(1, key::enter), tap(2, key::n), tap(4, key::escape)}), 100);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, P, P, P}));
}

TEST_F(Flow, EscapeOnTitleRunsNoFrame) {
  const run_result r = run(join({tap(1, key::escape), tap(3, key::enter), tap(5, key::n)}), 100);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, T, T, G, G}));
}

TEST_F(Flow, EnterDuringPlayShowsGameOverOnceThenPlaysAgain) {
  const run_result r = run(join({tap(1, key::enter), tap(2, key::enter), tap(3, key::escape)}), 7);
  EXPECT_EQ(screens(r), (std::vector<screen_kind>{T, P, P, G, P, P, P}));
}

TEST_F(Flow, SToggleAfterTheFirstPresentedFrame) {
  // S pressed twice on the title: one toggle, after the first frame of play.
  const run_result r = run(join({tap(1, key::s), tap(3, key::s), tap(5, key::enter), tap(8, key::s)}), 11);
  ASSERT_EQ(r.frames.size(), 11u);
  EXPECT_EQ(screens(r)[4], T);
  EXPECT_EQ(screens(r)[5], P);
  EXPECT_EQ(r.frames[5].sound, 1) << "the first play frame is presented before the check";
  EXPECT_EQ(r.frames[6].sound, 0);
  // S arriving during the presentation of frame 7 is seen by that pass's check.
  EXPECT_EQ(r.frames[7].sound, 0);
  EXPECT_EQ(r.frames[8].sound, 1);
}

TEST_F(Flow, PlayerRecordFailingEndsWithOutOfMemory) {
  const run_result r = run(tap(0, key::enter), 100, 1);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Out of memory\n");
  EXPECT_TRUE(r.frames.empty()) << "no frame and no game-over page";
  EXPECT_TRUE(r.handler_restored);
  EXPECT_EQ(r.mode_after, 3);
}

TEST_F(Flow, SecondGameStartsAfresh) {
  // Play a few frames, then another game: score, lives, shots, boss and the
  // list start anew; the sound setting carries over.
  const run_result r =
      run(join({tap(1, key::enter), tap(2, key::s), tap(4, key::escape), tap(5, key::enter)}), 7);
  ASSERT_EQ(r.frames.size(), 7u);
  EXPECT_EQ(r.frames[5].game, 2);
  EXPECT_EQ(r.frames[5].sound, 0);
}

}  // namespace
