// SPDX-License-Identifier: MIT
// Whole-game scenarios on the game's own data files: the real flow with a
// fixed seed and scripted keys, watched (and, where a scenario needs a
// particular situation, arranged) between presentations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/sprite_files.h"
#include "data_fixture.h"
#include "game/actors.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/state.h"
#include "keylib/keylib.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;
using platform::headless::KeyEvent;
using cue_list = std::vector<std::pair<int, int>>;

struct snapshot {
  screen_kind screen;
  int game;
  std::uint32_t score;
  std::int16_t bonus, sw_king, nbullets;
  cue_list tones;
  bool has_player;
  NODE player;
  std::vector<std::pair<const NODE*, NODE>> objects;  // record and its fields, in list order
  std::vector<std::uint8_t> score_area;               // rows 8..15, columns 240..319 of the screen
};

cue_list pending_tones;
// The sprite headers as the run had them (the program releases its sprites
// when it ends).
sprite sizes[50];
void record_tone(std::int16_t a, std::int16_t b) { pending_tones.emplace_back(a, b); }

// Runs the program; `arrange` is called after each presentation with its
// number and may change the game's state before the next frame.
std::vector<snapshot> run_game(std::vector<KeyEvent> keys, std::int64_t frames, std::uint32_t seed,
                               const std::function<void(std::size_t)>& arrange = {}) {
  std::vector<snapshot> shots;
  platform::headless::reset();
  platform::headless::set_key_events(std::move(keys));
  platform::headless::set_frame_limit(frames);
  platform::headless::set_present_hook([&](const platform::headless::Presentation& p) {
    snapshot s{shown_screen,
               game_number,
               score,
               bonus,
               sw_king,
               nbullets,
               pending_tones,
               shown_screen == screen_kind::playing && play != nullptr,
               {},
               {},
               {}};
    pending_tones.clear();
    std::memcpy(sizes, head, sizeof sizes);
    if (s.has_player) s.player = *play;
    for (NODE* n = head_node; n != nullptr; n = n->next) s.objects.emplace_back(n, *n);
    for (int y = 8; y < 16; ++y)
      s.score_area.insert(s.score_area.end(), p.screen + y * 320 + 240, p.screen + y * 320 + 320);
    shots.push_back(std::move(s));
    if (arrange) arrange(shots.size() - 1);
  });
  set_sound_watch(record_tone);
  fix_random_seed(seed);
  pending_tones.clear();
  int status = -1;
  {
    fixture::in_folder here(SKYLANCE_DATA_DIR);
    status = run_program();
  }
  EXPECT_EQ(status, 0);
  unfix_random_seed();
  set_sound_watch(nullptr);
  platform::headless::reset();
  return shots;
}

std::vector<KeyEvent> tap(std::uint64_t at, std::uint8_t code) {
  return {{at, code}, {at + 1, static_cast<std::uint8_t>(code | 0x80)}};
}
std::vector<KeyEvent> operator+(std::vector<KeyEvent> a, const std::vector<KeyEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Takes everything but the player off the list, as if the sky had cleared.
void clear_the_sky() {
  for (NODE* n = head_node; n != nullptr; n = next_node) {
    next_node = n->next;
    kill_object(n);
  }
}

NODE* place(std::int16_t c, int x, int y, std::int16_t live, ACTIONp action) {
  NODE* n = new_node();
  n->c = c;
  n->x = static_cast<std::int16_t>(x);
  n->y = static_cast<std::int16_t>(y);
  n->xspeed = n->yspeed = 0;
  n->live = live;
  n->chong = 1;
  n->action = action;
  ins_node(n);
  return n;
}

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(SKYLANCE_DATA_DIR) + "/mugi.pcx")) {
      GTEST_SKIP() << "the game's data files are not built";
    }
  }
};

TEST_F(Scenario, TheRoadOfOneShotFromSpaceToTheScore) {
  const NODE* target = nullptr;
  // Enter during loading: play from the first presentation. Space goes down
  // after presentation 3.
  const auto shots = run_game(tap(0, key::enter) + tap(3, key::space), 8, 11, [&](std::size_t n) {
    if (n == 2) {
      clear_the_sky();
      // An enemy with two points, standing still right in front of the craft.
      target = place(2, play->x + head[0].sx + 6, play->y, 2, enemy_run);
    }
  });
  ASSERT_EQ(shots.size(), 8u);
  // Space arrives once three presentations have been made: frame 3 sees the
  // press, fires, moves the shot and hits.
  const snapshot& fired = shots[3];
  EXPECT_EQ(fired.tones, (cue_list{{400, 20}, {1000, 30}}));
  EXPECT_EQ(fired.score, 10u);
  EXPECT_EQ(fired.nbullets, 0);
  const auto found = std::find_if(fired.objects.begin(), fired.objects.end(),
                                  [&](const auto& o) { return o.first == target; });
  ASSERT_NE(found, fired.objects.end());
  EXPECT_EQ(found->second.live, 1);
  for (const auto& o : fired.objects)
    EXPECT_NE(o.second.action, play_bullet_run) << "the shot released itself";
  // The heads-up display shows the score at the start of a frame: the new
  // score appears one frame later.
  EXPECT_EQ(shots[2].score_area, shots[3].score_area);
  EXPECT_NE(shots[3].score_area, shots[4].score_area);
  EXPECT_EQ(shots[4].score_area, shots[5].score_area);
}

TEST_F(Scenario, AwardsComeOncePerRunNotOncePerGame) {
  const auto keys = tap(0, key::enter) + tap(6, key::escape) + tap(8, key::enter) + tap(14, key::escape);
  const auto shots = run_game(keys + tap(16, key::n), 100, 3, [&](std::size_t n) {
    if (n == 2 || n == 10) score = 5001;
  });
  // Game 1: 2 spare lives, then 3 from the frame after the score passed 5000.
  EXPECT_EQ(shots[2].bonus, 2);
  EXPECT_EQ(shots[3].bonus, 3);
  EXPECT_EQ(shots[3].tones.front(), (std::pair<int, int>{300, 20}));
  // Game 2 starts with 2 again, and passing 5000 brings nothing more.
  ASSERT_EQ(shots[9].game, 2);
  EXPECT_EQ(shots[9].bonus, 2);
  EXPECT_EQ(shots[9].score, 0u);
  EXPECT_EQ(shots[12].bonus, 2);
}

TEST_F(Scenario, TheLastCraftSpentEndsTheGame) {
  const auto shots = run_game(tap(0, key::enter) + tap(20, key::n), 100, 5, [&](std::size_t n) {
    if (n == 2) {
      clear_the_sky();
      bonus = 0;
      play->live = 1;
      play->action = kill_play;  // hit: the sequence starts at the craft's next turn
    }
  });
  std::vector<int> sprites;
  for (std::size_t n = 3; n <= 6; ++n) sprites.push_back(shots[n].player.c);
  EXPECT_EQ(sprites, (std::vector<int>{17, 18, 19, 0}));
  EXPECT_EQ(shots[3].player.live, 0);
  // Frame 7: the spent craft is replaced, the spare lives run out, and this
  // frame (with the new craft at 100, 100) is the last of the game.
  EXPECT_EQ(shots[7].screen, screen_kind::playing);
  EXPECT_EQ(shots[7].bonus, -1);
  EXPECT_EQ(shots[7].player.live, 8);
  EXPECT_EQ(shots[7].player.x, 100);
  EXPECT_EQ(shots[8].screen, screen_kind::gameover);
}

TEST_F(Scenario, EnemiesLiveTheirWholeLife) {
  // No keys but Enter: the craft sits at (100, 100); the seed gives a sky
  // full of enemies. Follow every enemy from its first to its last frame.
  const auto shots = run_game(tap(0, key::enter), 3000, 21);
  std::map<const NODE*, std::vector<NODE>> lives;  // a record's frames while it is an enemy in flight
  std::map<const NODE*, std::size_t> first_seen;
  int complete = 0;
  for (std::size_t n = 0; n < shots.size(); ++n) {
    for (const auto& [record, fields] : shots[n].objects) {
      if (fields.c >= 1 && fields.c <= 9 && fields.action == enemy_run) {
        if (!first_seen.count(record)) {
          first_seen[record] = n;
          lives[record].clear();
        }
        lives[record].push_back(fields);
      }
    }
  }
  for (const auto& [record, frames] : lives) {
    if (frames.empty()) continue;
    const NODE& first = frames.front();
    if (first.x < 300) continue;  // a record reused after an earlier one: not a fresh enemy
    EXPECT_EQ(first.x, 319 + first.xspeed) << "first drawn one step in";
    ++complete;
  }
  EXPECT_GT(complete, 20);
  // Enemy shots appear only from enemies inside the firing band.
  for (std::size_t n = 1; n < shots.size(); ++n) {
    for (const auto& [record, fields] : shots[n].objects) {
      if (fields.action != enemy_bullet_run || fields.c < 11 || fields.c > 15) continue;
      const bool new_here =
          std::none_of(shots[n - 1].objects.begin(), shots[n - 1].objects.end(),
                       [&](const auto& o) { return o.first == record && o.second.c == fields.c; });
      if (!new_here) continue;
      const bool from_band =
          std::any_of(shots[n].objects.begin(), shots[n].objects.end(), [&](const auto& o) {
            return o.second.action != enemy_bullet_run && o.second.c >= 1 && o.second.c <= 9 &&
                   o.second.x > 200 && o.second.x < 220 &&
                   fields.x == o.second.x + sizes[o.second.c].sx / 2 - 10;
          });
      EXPECT_TRUE(from_band) << "presentation " << n << " shot at " << fields.x << "," << fields.y << " c "
                             << fields.c;
    }
  }
}

TEST_F(Scenario, BossFightDestructionAndItsCapsule) {
  const NODE* king = nullptr;
  std::size_t destroyed_at = 0;
  std::size_t arrived = 0;
  const auto shots = run_game(tap(0, key::enter), 12000, 9, [&](std::size_t n) {
    if (n == 2) score = 6000;
    if (play != nullptr) {
      play->x = 0;  // keep the craft out of the boss's way
      play->y = static_cast<std::int16_t>(190 - head[0].sy);
      play->live = 8;
    }
    if (king == nullptr && sw_king == 1) {
      for (NODE* o = head_node; o != nullptr; o = o->next)
        if (o->c == 31) king = o;
    }
    if (king != nullptr && destroyed_at == 0 && n > 0 && king->action == king_run) {
      // Let it fight for 400 frames, then take its last points.
      if (arrived == 0) arrived = n;
      if (n == arrived + 400) {
        const_cast<NODE*>(king)->live = 0;
        destroyed_at = n;
      }
    }
  });
  ASSERT_NE(king, nullptr) << "no boss came";
  ASSERT_NE(destroyed_at, 0u);
  // While fighting: between 199 and 320 - width, y between 0 and 160 as drawn.
  int fired = 0;
  for (std::size_t n = 0; n < destroyed_at; ++n) {
    for (const auto& [record, fields] : shots[n].objects) {
      if (record == king && fields.action == king_run && n > destroyed_at - 150) {
        EXPECT_GE(fields.x, 199);
        EXPECT_LE(fields.x, 320 - sizes[31].sx);
        EXPECT_GE(fields.y, 0);
        EXPECT_LE(fields.y, 160);
      }
      if (fields.c == 32 || fields.c == 33) ++fired;
    }
  }
  EXPECT_GT(fired, 0) << "the boss fires";
  // The frame after its points are gone it still shows sprite 31; then
  // 35 to 38, scoring 500 in the first, and it is gone after the fourth.
  const std::size_t f = destroyed_at + 1;
  const auto king_in = [&](std::size_t n) -> const NODE* {
    for (const auto& o : shots[n].objects)
      if (o.first == king) return &o.second;
    return nullptr;
  };
  ASSERT_NE(king_in(f), nullptr);
  EXPECT_EQ(king_in(f)->c, 31);
  std::vector<int> wreck;
  for (std::size_t n = f + 1; n <= f + 4; ++n) wreck.push_back(king_in(n) ? king_in(n)->c : -1);
  EXPECT_EQ(wreck, (std::vector<int>{35, 36, 37, 38}));
  EXPECT_EQ(shots[f + 1].score - shots[f].score >= 500, true);
  const cue_list& t = shots[f + 1].tones;
  EXPECT_NE(std::find(t.begin(), t.end(), std::pair<int, int>{700, 20}), t.end());
  EXPECT_EQ(shots[f + 4].sw_king, 0);
  EXPECT_EQ(king_in(f + 5), nullptr);
  // Its capsule stands where the wreck was, 20 pixels higher (drawn from
  // row 0 if that is above the screen).
  const NODE* w = king_in(f + 1);
  const bool capsule =
      std::any_of(shots[f + 1].objects.begin(), shots[f + 1].objects.end(), [&](const auto& o) {
        return (o.second.c == 26 || o.second.c == 27) && o.second.x == w->x &&
               o.second.y == std::max(0, w->y - 20);
      });
  EXPECT_TRUE(capsule);
}

TEST_F(Scenario, CapsulesDuringABossFightAreNeverSeen) {
  // Hold Left: the craft rests at the left edge at y = 100, where the unseen
  // capsules of a boss fight are tested once at x = -2.
  std::vector<KeyEvent> keys = tap(0, key::enter);
  keys.push_back({1, 0xE0});
  keys.push_back({1, key::left});
  int picked_unseen = 0;
  const auto shots = run_game(keys, 20000, 13, [&](std::size_t n) {
    if (n == 1)
      sw_king = 1;  // as after a boss whose record could not be made: fewer enemies, hidden capsules
    if (play != nullptr) play->live = 8;
  });
  for (std::size_t n = 1; n < shots.size(); ++n) {
    for (const auto& o : shots[n].objects) EXPECT_FALSE(o.second.c == 26 || o.second.c == 27) << n;
    const cue_list& t = shots[n].tones;
    if (shots[n].score >= shots[n - 1].score + 100 &&
        std::count(t.begin(), t.end(), std::pair<int, int>{300, 10}) > 0 && shots[n].player.x == 0 &&
        shots[n].player.y == 100)
      ++picked_unseen;
  }
  EXPECT_GT(picked_unseen, 0);
}

}  // namespace
