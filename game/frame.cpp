// SPDX-License-Identifier: MIT
// One frame of play.
#include <cstdio>
#include <cstring>

#include "assets/sprite_files.h"
#include "base/int16.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/screen_layout.h"
#include "game/sound.h"
#include "game/state.h"
#include "graphics/font.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"
#include "graphics/strips.h"

namespace skylance {

namespace {

// Draws sprite num whole at (a, b) of the work page.
void put_whole(std::int16_t num, int a, int b) {
  put_sprite(num, 0, 0, i16(head[num].sx - 1), i16(head[num].sy - 1), pattern[num], i16(a), i16(b), page[1]);
}

// The heads-up sprites are drawn without their last row.
void put_without_last_row(std::int16_t num, int a, int b) {
  put_sprite(num, 0, 0, i16(head[num].sx - 1), i16(head[num].sy - 2), pattern[num], i16(a), i16(b), page[1]);
}

// The score stands at x = 261 and grows to the right while it has up to
// seven digits, which is all that fits before the right edge. A longer score
// moves left a cell per extra digit, so that it ends where seven digits end
// and never wraps onto the next row.
constexpr int kScoreDigitsThatFit = 7;

int score_x(const char* text) {
  const int digits = static_cast<int>(std::strlen(text));
  return digits <= kScoreDigitsThatFit ? kScoreX : kScoreX - kGlyphWidth * (digits - kScoreDigitsThatFit);
}

}  // namespace

void activat() {
  // An unsigned 32-bit score has at most 10 digits.
  char vscore[11];
  std::snprintf(vscore, sizeof vscore, "%lu", static_cast<unsigned long>(score));

  if (sw_bonus1 != 0 && score > 5000) {
    ++bonus;
    sw_bonus1 = 0;
    make_sound(300, 20);
  }
  if (sw_bonus2 != 0 && score > 20000) {
    ++bonus;
    sw_bonus2 = 0;
    make_sound(300, 20);
  }
  if (sw_king == 0) {
    const std::int16_t sw = random(2000);
    if (sw == 1 && score > 5000) {
      make_king();
      sw_king = 1;  // also when the boss's record could not be made
    }
  }
  make_random_enemy();
  make_random_cap();

  rotate_image();
  for (int i = 0; i < kStripCount; ++i) {
    const std::int16_t n = i16(kFirstStrip + i);
    put_whole(n, 0, strip_row(i, head[n].sy));
  }

  for (std::int16_t i = 0; i < bonus; ++i)
    put_without_last_row(kSpareLife, kSpareLifeX + kSpareLifeStep * i, kSpareLifeY);
  put_without_last_row(kEnergyTrack, kEnergyTrackX, kEnergyTrackY);
  eng_put(i16(score_x(vscore)), kScoreY, vscore, kScoreColor);
  for (std::int16_t i = 0; i < play->live; ++i)
    put_without_last_row(kEnergyCell, kEnergyCellX + kEnergyCellStep * i, kEnergyCellY);

  play->action(play);
  // The frame's walks keep their saved successor in a local of their own, so
  // that the walks inside behaviours (which use the global next_node) never
  // disturb them.
  NODE* saved_next;
  for (NODE* node = head_node; node != nullptr; node = saved_next) {
    saved_next = node->next;
    node->action(node);
  }

  apply_sprite(play);
  for (NODE* node = head_node; node != nullptr; node = saved_next) {
    saved_next = node->next;
    apply_sprite(node);
  }
}

}  // namespace skylance
