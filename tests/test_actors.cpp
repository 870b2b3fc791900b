// SPDX-License-Identifier: MIT
// The behaviours of the craft, its shots, the enemies, the capsules and the
// boss, each shown on its own with the objects it meets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "assets/sprite_files.h"
#include "data_fixture.h"
#include "game/actors.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/state.h"
#include "graphics/pages.h"
#include "graphics/strips.h"
#include "keylib/keylib.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;

// Runs the behaviour functions of single objects and compares positions, points, score and sounds
// with exact figures. The tests put records into the game's global list with add, then call an
// action directly or let walk give the listed records a turn, and read the same globals
// afterwards. SetUp builds a fresh game and craft and TearDown empties the list again, while the
// loaded data set is shared by the suite. Sounds arrive through record_cue, which appends them
// here until a test clears them. The craft, play, is not in the list, so it has to be run and
// freed on its own.
std::vector<std::pair<int, int>> cues;
void record_cue(std::int16_t a, std::int16_t b) { cues.emplace_back(a, b); }

class Actors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data_ = new fixture::loaded_data_set(); }
  static void TearDownTestSuite() { delete data_; }
  void SetUp() override {
    platform::headless::reset();
    sw_sound = 1;
    sw_bonus1 = sw_bonus2 = 1;
    // The list and the key tables are globals that outlive a test, so they are emptied before
    // game_start and make_play run.
    head_node = next_node = nullptr;
    std::memset(scan, 0, sizeof scan);
    std::memset(asci, 0, sizeof asci);
    game_start();
    make_play();
    // The cues are cleared and the watch is set only after the craft exists, so sounds from the
    // set-up are not counted. The fixed seed comes last, so the random numbers a test draws are
    // the same on each run.
    cues.clear();
    set_sound_watch(record_cue);
    seed_random(7);
  }
  void TearDown() override {
    set_sound_watch(nullptr);
    // Allocation must work again before the next SetUp makes its craft, even after a test that
    // left it failing.
    set_fail_alloc(0);
    for (NODE* n = head_node; n != nullptr; n = next_node) {
      // The successor is read first because kill_object takes n out of the list.
      next_node = n->next;
      kill_object(n);
    }
    free_node(play);
    play = nullptr;
    page_off();
    platform::headless::reset();
  }

  // Makes a level 1 record and lists it. The first one becomes the head and later ones go in right
  // behind it, so with a head already there the newest record is head_node->next; several tests
  // rely on this.
  static NODE* add(std::int16_t c, std::int16_t x, std::int16_t y, std::int16_t live, ACTIONp action,
                   std::int16_t xspeed = 0, std::int16_t yspeed = 0) {
    NODE* n = new_node();
    n->c = c;
    n->x = x;
    n->y = y;
    n->live = live;
    n->chong = 1;
    n->xspeed = xspeed;
    n->yspeed = yspeed;
    n->action = action;
    ins_node(n);
    return n;
  }
  // The frame's walk over the list.
  static void walk() {
    // An action may release its own record, so the successor is read beforehand. A record that the
    // head adds behind itself during its turn is therefore first run in the next walk.
    for (NODE *n = head_node, *saved = nullptr; n != nullptr; n = saved) {
      saved = n->next;
      n->action(n);
    }
  }
  static int listed() {
    int n = 0;
    for (NODE* o = head_node; o != nullptr; o = o->next) ++n;
    return n;
  }
  static fixture::loaded_data_set* data_;
};
fixture::loaded_data_set* Actors::data_ = nullptr;

using cue_list = std::vector<std::pair<int, int>>;

TEST_F(Actors, NewCraftStartsAt100By100) {
  EXPECT_EQ(play->x, 100);
  EXPECT_EQ(play->y, 100);
  EXPECT_EQ(play->live, 8);
  EXPECT_EQ(play->chong, 1);
  EXPECT_EQ(play->c, 0);
  EXPECT_EQ(play->action, play_run);
}

TEST_F(Actors, TheRoadOfOneShot) {
  // An enemy with one hit point straight ahead of the craft.
  NODE* enemy = add(1, static_cast<std::int16_t>(100 + head[0].sx + 4), 100, 1, enemy_run, 0, 0);
  // Setting the latch stands for a press of the key; the craft clears it when it fires. The shot
  // starts 4 pixels short of the enemy and moves 8 a frame, so it gets there on its first turn.
  asci[key::space] = 1;
  play->action(play);
  EXPECT_EQ(asci[key::space], 0);
  EXPECT_EQ(nbullets, 1);
  ASSERT_EQ(listed(), 2);
  NODE* shot = head_node->next;  // right after the head
  EXPECT_EQ(shot->c, 28);
  EXPECT_EQ(shot->x, 100 + head[0].sx);
  EXPECT_EQ(shot->y, 106);
  EXPECT_EQ(cues, (cue_list{{400, 20}}));
  walk();  // the enemy runs first (it is the head), then the shot hits it
  EXPECT_EQ(listed(), 1) << "the shot released itself on the hit";
  EXPECT_EQ(score, 10u);
  EXPECT_EQ(nbullets, 0);
  EXPECT_EQ(enemy->live, 0);
  EXPECT_EQ(cues.back(), (std::pair<int, int>{1000, 30}));
  walk();  // the enemy finds its points gone
  EXPECT_EQ(enemy->action, kill_enemy);
  std::vector<int> shown;
  // The explosion shows one sprite a frame. The fourth frame only switches the action to
  // kill_object, so the record is still listed here and goes in the walk after.
  for (int frame = 0; frame < 4; ++frame) {
    walk();
    shown.push_back(enemy->c);
  }
  EXPECT_EQ(shown, (std::vector<int>{17, 18, 19, 20}));
  EXPECT_EQ(enemy->action, kill_object);
  walk();
  EXPECT_EQ(head_node, nullptr);
}

TEST_F(Actors, ThreeShotsInFlightHoldThePress) {
  play->x = 0;
  for (int i = 0; i < 3; ++i) {
    asci[key::space] = 1;
    play_run(play);
  }
  // Only play_run is called here, not walk, so the three shots stay where they were made and the
  // count cannot fall by itself.
  EXPECT_EQ(nbullets, 3);
  asci[key::space] = 1;
  play_run(play);
  EXPECT_EQ(asci[key::space], 1) << "the latch waits";
  EXPECT_EQ(listed(), 3);
  // One shot leaves at the right edge: the waiting press fires next frame.
  head_node->x = 330;
  head_node->action(head_node);
  EXPECT_EQ(nbullets, 2);
  play_run(play);
  EXPECT_EQ(asci[key::space], 0);
  // Three shots less the one that left, plus the one just fired.
  EXPECT_EQ(listed(), 3);
}

TEST_F(Actors, LevelThreeClearsTheCountAndItCanGoNegative) {
  play->chong = 3;
  for (int i = 0; i < 5; ++i) {
    asci[key::space] = 1;
    play_run(play);
    // At level 3 the count is cleared with each shot before the new one is added, so it reads 1
    // however many are in flight and never holds back a press.
    EXPECT_EQ(nbullets, 1);
  }
  EXPECT_EQ(listed(), 5);
  for (NODE* n = head_node; n != nullptr; n = n->next) {
    EXPECT_EQ(n->c, 29);
    EXPECT_GE(n->yspeed, -1);
    EXPECT_LE(n->yspeed, 1);
  }
  play->chong = 4;  // a capsule raised the level
  for (NODE* n = head_node; n != nullptr; n = n->next) n->x = 330;
  walk();
  // Five shots are listed but the count stands at 1. At level 4 each one that leaves takes one
  // off: 1 - 5 = -4.
  EXPECT_EQ(nbullets, -4);
  EXPECT_EQ(head_node, nullptr);
}

TEST_F(Actors, HitSequenceFourFramesAndWeaponDropAtFour) {
  struct Case {
    std::int16_t live_before, chong_before, live_after, chong_after;
  };
  // A hit costs one point, and the weapon drops a level only when the points land on exactly 4.
  // From 5 points level 3 falls to 2 and level 1 stays at 1, while going from 8 to 7 or from 4 to
  // 3 leaves the level alone.
  const Case cases[] = {{8, 3, 7, 3}, {5, 3, 4, 2}, {5, 1, 4, 1}, {4, 4, 3, 4}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.live_before);
    play_start();
    play->live = tc.live_before;
    play->chong = tc.chong_before;
    play->action = kill_play;
    std::vector<int> sprites;
    for (int frame = 0; frame < 4; ++frame) {
      play->action(play);
      sprites.push_back(play->c);
      if (frame == 1) play->action = kill_play;  // another hit during the sequence costs nothing
    }
    EXPECT_EQ(sprites, (std::vector<int>{17, 18, 19, 0}));
    EXPECT_EQ(play->action, play_run);
    EXPECT_EQ(play->live, tc.live_after);
    EXPECT_EQ(play->chong, tc.chong_after);
  }
}

TEST_F(Actors, SpentCraftTakesASpareLifeAndTheLastEndsTheGame) {
  play->live = 0;
  play->x = 10;
  play_run(play);
  // A new game has two spare lives, so the first one spent leaves 1 and puts the craft back at its
  // starting place with full points.
  EXPECT_EQ(bonus, 1);
  EXPECT_EQ(play->live, 8);
  EXPECT_EQ(play->x, 100);
  EXPECT_EQ(asci[key::escape], 0);
  bonus = 0;
  play->live = 0;
  play_run(play);
  EXPECT_EQ(bonus, -1);
  // With no spare life left the count goes to -1 and the craft sets the escape latch itself, the
  // same table a key press is read from.
  EXPECT_EQ(asci[key::escape], 1);
}

TEST_F(Actors, CraftMovesSixAndStaysOnScreen) {
  scan[key::left] = scan[key::up] = 1;
  play->x = 3;
  play->y = 4;
  play_run(play);
  // 3 - 6 and 4 - 6 are both below zero, so both coordinates are held at 0.
  EXPECT_EQ(play->x, 0);
  EXPECT_EQ(play->y, 0);
  std::memset(scan, 0, sizeof scan);
  scan[key::right] = scan[key::down] = 1;
  play->x = 310;
  play->y = 190;
  play_run(play);
  EXPECT_EQ(play->x, 319 - head[0].sx);
  EXPECT_EQ(play->y, 199 - head[0].sy);
  scan[key::left] = 1;  // opposite keys cancel
  play->x = play->y = 50;
  play_run(play);
  EXPECT_EQ(play->x, 50);
  // The down key is still held from the step before, so y goes on from 50 to 56 while x stands
  // still.
  EXPECT_EQ(play->y, 56);
}

TEST_F(Actors, WeaponLevelsShotsAndCues) {
  struct Case {
    std::int16_t level, sprite, xspeed;
    cue_list cues;
  };
  const Case cases[] = {
      {1, 28, 8, {{400, 20}}},
      {2, 10, 10, {{400, 5}, {500, 5}, {600, 5}}},
      {3, 29, 8, {{200, 10}}},
      {4, 30, 15, {{400, 5}, {500, 5}, {600, 5}, {700, 5}, {800, 5}}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.level);
    cues.clear();
    play->chong = tc.level;
    make_play_bullet();
    // Shots of earlier cases stay listed. The first case's shot is the head itself; from the
    // second case on, the newest shot is the one right behind it.
    EXPECT_EQ(head_node->next ? head_node->next->c : head_node->c, tc.sprite);
    NODE* shot = head_node->next ? head_node->next : head_node;
    EXPECT_EQ(shot->xspeed, tc.xspeed);
    EXPECT_EQ(shot->action, play_bullet_run);
    EXPECT_EQ(cues, tc.cues);
  }
}

TEST_F(Actors, LevelFourShotsTakeTwoPoints) {
  play->chong = 4;
  NODE* enemy = add(8, 200, 100, 3, enemy_run);
  NODE* shot = add(30, 190, 100, 1, play_bullet_run, 15, 0);
  // The shot was made by hand and not by make_play_bullet, so the count is set as if it had been
  // fired.
  nbullets = 1;
  shot->action(shot);
  // Two points are taken, 3 - 2 = 1, but the hit scores the same 10 as a weaker shot.
  EXPECT_EQ(enemy->live, 1);
  EXPECT_EQ(score, 10u);
}

TEST_F(Actors, ShotsPassThroughExplosionsCapsulesAndShots) {
  // The shot moves from 145 to 153, into the middle of these six. Their action is only a filler,
  // since no walk is made and just the shot gets a turn; all seven must still be listed at the
  // end.
  for (int c : {17, 20, 26, 11, 32, 35}) add(static_cast<std::int16_t>(c), 150, 100, 5, kill_object);
  NODE* shot = add(28, 145, 100, 1, play_bullet_run, 8, 0);
  shot->action(shot);
  EXPECT_EQ(score, 0u);
  EXPECT_EQ(listed(), 7);
}

// Where an enemy of each speed stands in the firing band, where it turns
// and where it leaves, on a plain level flight far from the craft.
TEST_F(Actors, EnemyPathsByKind) {
  struct Case {
    std::int16_t kind;
    std::vector<int> band_in, band_out;
    int turned_at, left_at;
  };
  // The figures follow from the start at 319 and the speed. Kind 1 at 6 a frame passes 217, 211
  // and 205, turns at 319 - 29 * 6 = 145 and leaves at 145 + 30 * 6 = 325. Kind 8 at 3 a frame is
  // still flying in at 151 and turns at 148. Kinds 4 and 2 do not turn, so their turning place
  // stays 0 and they leave on the left.
  const Case cases[] = {
      {4, {217, 211, 205}, {}, 0, -5},
      {1, {217, 211, 205}, {205, 211, 217}, 145, 325},
      {2, {219, 215, 211, 207, 203}, {}, 0, -1},
      {8, {217, 214, 211, 208, 205, 202}, {202, 205, 208, 211, 214, 217}, 148, 322},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.kind);
    const auto speed = static_cast<std::int16_t>(tc.kind == 8 ? -3 : (tc.kind == 2 ? -4 : -6));
    NODE* e = add(tc.kind, 319, 10, 3, enemy_run, speed, 0);
    play->y = 150;  // out of the way
    std::vector<int> in_band_in, in_band_out;
    int turned_at = 0;
    int left_at = 0;
    for (int frame = 0; frame < 400 && e->action == enemy_run; ++frame) {
      const std::int16_t before = e->xspeed;
      e->action(e);
      // The sign of the speed after the move tells the way in from the way back, so a kind that
      // turns fills both lists.
      if (e->x > 200 && e->x < 220) (e->xspeed < 0 ? in_band_in : in_band_out).push_back(e->x);
      if (before < 0 && e->xspeed > 0) turned_at = e->x;
      if (e->action == kill_object) left_at = e->x;
    }
    EXPECT_EQ(in_band_in, tc.band_in);
    EXPECT_EQ(in_band_out, tc.band_out);
    EXPECT_EQ(turned_at, tc.turned_at);
    EXPECT_EQ(left_at, tc.left_at);
    // Each case gets a fresh game, so records, counts and the random sequence do not carry over.
    // The last SetUp is matched by the fixture's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(Actors, EnemyShotsStartFromTheEnemyAndHitOnlyTheCraft) {
  struct Case {
    std::int16_t kind, sprite, xspeed;
    cue_list cues;
    int y_offset;
  };
  const Case cases[] = {
      {1, 11, -10, {{700, 5}}, -5},
      {4, 12, -8, {{400, 5}}, -5},
      {6, 13, -6, {{100, 5}, {150, 5}, {200, 5}, {250, 5}, {300, 5}}, -5},
      {9, 15, -10, {{300, 5}, {400, 5}, {500, 5}, {600, 5}}, -16},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.kind);
    cues.clear();
    NODE* e = add(tc.kind, 210, 60, 1, enemy_run);
    make_enemy_bullet(e);
    NODE* shot = head_node->next;
    EXPECT_EQ(shot->c, tc.sprite);
    EXPECT_EQ(shot->xspeed, tc.xspeed);
    // The shot starts 10 left of the enemy's middle, with the half width rounded down by the
    // integer division.
    EXPECT_EQ(shot->x, 210 + head[tc.kind].sx / 2 - 10);
    EXPECT_EQ(shot->y, 60 + head[tc.kind].sy / 2 + tc.y_offset);
    EXPECT_EQ(cues, tc.cues);
    TearDown();
    SetUp();
  }
  // One step of -10 brings the shot from 12 to 2 pixels right of the craft's x, so the two
  // overlap.
  NODE* shot = add(11, static_cast<std::int16_t>(play->x + 12), play->y, 1, enemy_bullet_run, -10, 0);
  add(1, shot->x, shot->y, 1, enemy_run);  // an enemy in its way is passed through
  cues.clear();
  shot->action(shot);
  EXPECT_EQ(play->action, kill_play);
  // Unlike the craft's own shot, which releases itself on the hit, this one only switches its
  // action and is still listed until its next turn.
  EXPECT_EQ(shot->action, kill_object);
  EXPECT_EQ(cues, (cue_list{{200, 5}}));
}

TEST_F(Actors, RammingCostsTheEnemyAPointEveryFrame) {
  // Both speeds are 0, so the enemy stays on the craft and meets it again each frame. The craft
  // gets no turn here: its action is merely set to kill_play again and its points are not touched.
  NODE* e = add(8, play->x, play->y, 3, enemy_run, 0, 0);
  for (int frame = 1; frame <= 3; ++frame) {
    e->action(e);
    EXPECT_EQ(e->live, 3 - frame);
    EXPECT_EQ(play->action, kill_play);
    EXPECT_EQ(cues.back(), (std::pair<int, int>{300, 10}));
  }
  // The points reached 0 in the third frame, but the enemy starts to explode only on the turn
  // after that.
  e->action(e);
  EXPECT_EQ(e->action, kill_enemy);
}

TEST_F(Actors, DestroyedEnemyLeavingTheScreenStillExplodes) {
  NODE* e = add(4, 2, 10, 0, enemy_run, -6, 0);
  e->action(e);  // x becomes -4: off the screen, but destroyed
  EXPECT_EQ(e->action, kill_enemy);
}

TEST_F(Actors, CapsulesArePickedUpBeforeTheEdgeTest) {
  play->x = 0;
  play->y = 100;
  play->live = 3;
  play->chong = 4;
  NODE* energy = add(26, 1, 100, 1, cap_run, -2, 0);
  energy->action(energy);  // x -1: off the edge, but overlapping the craft
  EXPECT_EQ(play->live, 8);
  EXPECT_EQ(score, 100u);
  EXPECT_EQ(head_node, nullptr);
  NODE* weapon = add(27, 1, 100, 1, cap_run, -2, 0);
  weapon->action(weapon);
  EXPECT_EQ(play->chong, 4) << "level 4 stays 4";
  EXPECT_EQ(score, 200u);
  EXPECT_EQ(cues, (cue_list{{300, 10}, {300, 10}}));
  // The craft is moved up out of the capsule's way, so that only the edge test decides: 0 - 2 = -2
  // is off the screen, while 2 - 2 = 0 is not.
  play->y = 10;
  NODE* missed = add(27, 0, 100, 1, cap_run, -2, 0);
  missed->action(missed);
  EXPECT_EQ(head_node, nullptr) << "off the left edge";
  NODE* stays = add(27, 2, 100, 1, cap_run, -2, 0);
  stays->action(stays);
  EXPECT_EQ(head_node, stays) << "x exactly 0 stays";
}

TEST_F(Actors, CapsulePlacementWithAndWithoutBoss) {
  // Without a boss the given place is ignored: the capsule enters at the right edge at a random
  // height. Many are made so that the range of heights and both kinds are sampled.
  for (int i = 0; i < 50; ++i) make_cap(0, 100);
  for (NODE* n = head_node; n != nullptr; n = n->next) {
    EXPECT_EQ(n->x, 319);
    EXPECT_GE(n->y, 10);
    EXPECT_LE(n->y, 159);
    EXPECT_TRUE(n->c == 26 || n->c == 27);
  }
  TearDown();
  SetUp();
  // While the boss switch is set the capsule appears at the place passed in, which is how it can
  // be left where the boss was.
  sw_king = 1;
  make_cap(0, 100);
  EXPECT_EQ(head_node->x, 0);
  EXPECT_EQ(head_node->y, 100);
}

TEST_F(Actors, BossPathLimitsAndShots) {
  make_king();
  NODE* king = head_node;
  play->x = 0;
  play->y = 0;
  play->c = 0;
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
  for (int frame = 0; frame < 2000; ++frame) {
    king->action(king);
    min_x = std::min<int>(min_x, king->x);
    // The maximum is not taken until the boss has first reached 199, or its way in from the right
    // would count as part of the patrol.
    if (min_x == 199) max_x = std::max<int>(max_x, king->x);  // the patrol, after the entry
    min_y = std::min<int>(min_y, king->y);
    max_y = std::max<int>(max_y, king->y);
    EXPECT_EQ(king->y % 2, 0);
    // The minimum is recorded before this line, so the expected -2 is the value the boss itself
    // reaches going up in steps of 2.
    if (king->y < 0) king->y = 0;                             // what the drawing does
    for (NODE* n = head_node; n != nullptr; n = next_node) {  // drop its shots as they appear
      next_node = n->next;
      if (n != king) {
        EXPECT_TRUE(n->c == 32 || n->c == 33);
        EXPECT_EQ(n->action, enemy_bullet_run);
        EXPECT_EQ(n->xspeed, n->c == 32 ? -12 : -18);
        kill_object(n);
      }
    }
  }
  EXPECT_EQ(min_x, 199);
  // At this x the boss's right side just meets the screen's edge.
  EXPECT_EQ(max_x, 320 - head[31].sx);
  EXPECT_EQ(min_y, -2);
  EXPECT_EQ(max_y, 160);
}

TEST_F(Actors, BossDestructionScoresLeavesACapsuleAndEnds) {
  sw_king = 1;
  NODE* king = add(31, 230, 50, 0, king_run, -1, -2);
  play->y = 180;
  king->action(king);
  // The turn that finds the points gone only switches the action; the sprite stays 31 until
  // kill_king has its first turn.
  EXPECT_EQ(king->action, kill_king);
  EXPECT_EQ(king->c, 31);
  score = 0;
  cues.clear();
  for (NODE* n = head_node; n != nullptr;
       n = next_node) {  // shots fired on its last turn are not wanted here
    next_node = n->next;
    if (n != king) kill_object(n);
  }
  std::vector<int> sprites;
  for (int frame = 0; frame < 4; ++frame) {
    king->action(king);
    sprites.push_back(king->c);
  }
  EXPECT_EQ(sprites, (std::vector<int>{35, 36, 37, 38}));
  // The score was set to 0 above, so 500 is the whole reward, given once over the four frames and
  // not once in each.
  EXPECT_EQ(score, 500u);
  EXPECT_EQ(cues, (cue_list{{700, 20}}));
  EXPECT_EQ(king->action, kill_object);
  EXPECT_EQ(sw_king, 0);
  // The boss was the first record listed, so the capsule normally stands right behind it; the
  // other branch covers a list whose head is the capsule.
  NODE* cap = head_node == king ? king->next : head_node;
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->x, king->x);
  EXPECT_EQ(cap->y, king->y - 20);
}

TEST_F(Actors, BossShotsAtLevelFourAndAfterItsPointsAreGone) {
  play->chong = 4;
  NODE* king = add(31, 200, 50, 1, king_run);
  NODE* shot = add(30, 195, 52, 1, play_bullet_run, 15, 0);
  shot->action(shot);
  // The boss gets no turn between the hits, so nothing has reacted to its points: 1 - 2 = -1.
  EXPECT_EQ(king->live, -1) << "a hit after the points are gone still counts";
  EXPECT_EQ(score, 10u);
  // With sprite 35 the record counts as an explosion, and the second shot passes without scoring.
  king->c = 35;
  NODE* second = add(30, 195, 52, 1, play_bullet_run, 15, 0);
  second->action(second);
  EXPECT_EQ(score, 10u) << "the wreck is no target";
}

TEST_F(Actors, AwardsComeOncePerRunAndTheBossNeedsMoreThan5000) {
  score = 5000;
  for (int i = 0; i < 3000; ++i) {
    activat();
    std::memcpy(page[1], page[2], kPageBytes);
    // Whatever the call has added is removed on each pass, so the list does not grow over the 3000
    // calls.
    for (NODE* n = head_node; n != nullptr; n = next_node) {
      next_node = n->next;
      kill_object(n);
    }
    play_start();
  }
  // The count is still the two lives of a new game, so a score of exactly 5000 has brought no
  // award.
  EXPECT_EQ(bonus, 2);
  EXPECT_EQ(sw_king, 0) << "no boss at exactly 5000";
  score = 20001;
  cues.clear();
  activat();
  EXPECT_EQ(bonus, 4) << "both awards in one frame";
  // Only the first two cues are compared, so others made later in the same call do not matter.
  EXPECT_EQ(cues[0], (std::pair<int, int>{300, 20}));
  EXPECT_EQ(cues[1], (std::pair<int, int>{300, 20}));
  // The score has not changed, so this call shows that an award already given is not given again.
  activat();
  EXPECT_EQ(bonus, 4);
}

TEST_F(Actors, BossRecordFailingStillSetsTheSwitch) {
  score = 6000;
  set_fail_alloc(1);
  // The boss comes by chance, so the loop allows many calls and stops as soon as the switch is
  // set.
  for (int i = 0; i < 20000 && sw_king == 0; ++i) activat();
  EXPECT_EQ(sw_king, 1);
  // Every record asked for was refused, so the switch is on with no boss listed.
  EXPECT_EQ(head_node, nullptr);
}

}  // namespace
