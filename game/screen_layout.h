// SPDX-License-Identifier: MIT
// What the game draws at fixed places: the heads-up display of every frame
// and the lines of the game-over screen. The asset maker's mock-ups of play
// and of the game-over screen are drawn from these same numbers.
#pragma once

#include <cstdint>

namespace skylance {

// ---- the heads-up display ----------------------------------------------------
// Its sprites are drawn without their last row.

constexpr int kSpareLifeX = 140;  // spare life i at (140 + 25 i, 9)
constexpr int kSpareLifeStep = 25;
constexpr int kSpareLifeY = 9;
constexpr int kEnergyTrackX = 10;  // the energy track at (10, 10)
constexpr int kEnergyTrackY = 10;
constexpr int kEnergyCellX = 10;  // energy cell i at (10 + 14 i, 10)
constexpr int kEnergyCellStep = 14;
constexpr int kEnergyCellY = 10;
constexpr int kScoreX = 261;  // the score's first digit
constexpr int kScoreY = 8;
constexpr std::uint8_t kScoreColor = 9;

// ---- the game-over screen ------------------------------------------------------

struct game_over_line {
  std::int16_t x, y;
  std::uint8_t color;
  const char* text;
};

// Drawn in this order over colour 1. Each line is drawn twice: first as an
// edge, then one pixel up and to the left in its main colour.
inline constexpr game_over_line kGameOverLines[] = {
    {100, 80, 12, "G A M E   O V E R"},   {99, 79, 11, "G A M E   O V E R"},
    {100, 95, 8, "AGAIN PLAY  ENTER/N"},  {99, 94, 6, "AGAIN PLAY  ENTER/N"},
    {100, 110, 8, "S KEY SOUND  ON/OFF"}, {99, 109, 6, "S KEY SOUND  ON/OFF"},
    {100, 120, 8, "SPACE KEY    BOOM"},   {99, 119, 6, "SPACE KEY    BOOM"},
    {100, 140, 10, "BONUS 5000,20000"},   {99, 139, 9, "BONUS 5000,20000"},
};

}  // namespace skylance
