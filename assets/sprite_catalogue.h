// SPDX-License-Identifier: MIT
// The sprite catalogue: the 40 sprites the game loads at start-up, by sprite
// number, the numbers the game's code uses by role, and the whole list of
// the game's data files (the sprites, the font and the picture). The game,
// the asset maker (tools/make_assets) and the replays all read this one
// table; the build and the package take the list from `make_assets --list`.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace skylance {

struct catalogue_entry {
  const char* file;
  std::int16_t size;    // 32 + P + P/8
  std::int16_t pixels;  // P, the pixel count the file's header must give
};

constexpr int kSpriteSlots = 50;  // sprite numbers 0 to 49; 40 to 49 are never loaded
constexpr int kSpriteCount = 40;  // sprites 0 to 39 are loaded

// The ground strips are rotated in rows of a page, so they are as wide as it.
constexpr int kStripWidth = platform::kScreenWidth;

// Sprites 0 to 39 in number order. Every size is 32 + P + P/8: the header,
// the pixels and one byte for every 8 pixels.
inline constexpr catalogue_entry sprite_catalogue[kSpriteCount] = {
    {"play0.spr", 626, 528},      // 0  the player's craft
    {"play1.spr", 608, 512},      // 1  enemy kinds 1 to 9
    {"play2.spr", 824, 704},      // 2
    {"play3.spr", 572, 480},      // 3
    {"play4.spr", 572, 480},      // 4
    {"play5.spr", 842, 720},      // 5
    {"play6.spr", 608, 512},      // 6
    {"play7.spr", 464, 384},      // 7
    {"play8.spr", 1472, 1280},    // 8
    {"play9.spr", 1472, 1280},    // 9
    {"bullet00.spr", 284, 224},   // 10 the player's shot, weapon level 2
    {"bullet1.spr", 122, 80},     // 11 enemy shots
    {"bullet2.spr", 176, 128},    // 12
    {"bullet3.spr", 248, 192},    // 13
    {"bullet4.spr", 104, 64},     // 14
    {"bullet5.spr", 410, 336},    // 15
    {"bullet6.spr", 482, 400},    // 16 loaded, never drawn
    {"boom1.spr", 914, 784},      // 17 explosion frames
    {"boom2.spr", 914, 784},      // 18
    {"boom3.spr", 914, 784},      // 19
    {"boom4.spr", 914, 784},      // 20
    {"score1.spr", 536, 448},     // 21 head-up display picture
    {"score2.spr", 104, 64},      // 22 one energy cell
    {"back1.spr", 4352, 3840},    // 23 background strips, 320 wide
    {"back2.spr", 7232, 6400},    // 24
    {"back3.spr", 14432, 12800},  // 25
    {"cap1.spr", 122, 80},        // 26 energy capsule
    {"cap2.spr", 122, 80},        // 27 weapon capsule
    {"bullet01.spr", 104, 64},    // 28 the player's shot, weapon level 1
    {"bullet02.spr", 104, 64},    // 29 weapon level 3
    {"bullet03.spr", 302, 240},   // 30 weapon level 4
    {"king.spr", 3200, 2816},     // 31 the boss
    {"king_b1.spr", 158, 112},    // 32 the boss's common shot
    {"king_b2.spr", 824, 704},    // 33 the boss's rare shot
    {"k_boom.spr", 194, 144},     // 34 loaded, never drawn
    {"k_boom1.spr", 3074, 2704},  // 35 the boss's destruction
    {"k_boom2.spr", 3074, 2704},  // 36
    {"k_boom3.spr", 3074, 2704},  // 37
    {"k_boom4.spr", 2840, 2496},  // 38
    {"bonus.spr", 248, 192},      // 39 spare-life marker
};

// The font and the picture (title, backdrop and palette) the game reads.
inline constexpr const char* kFontFile = "eng.fnt";
inline constexpr const char* kPictureFile = "mugi.pcx";

// Every data file the game reads: the sprites in number order, then the
// font and the picture.
constexpr int kDataFileCount = kSpriteCount + 2;
inline constexpr std::array<const char*, kDataFileCount> data_files = [] {
  std::array<const char*, kDataFileCount> names{};
  for (int n = 0; n < kSpriteCount; ++n) names[n] = sprite_catalogue[n].file;
  names[kSpriteCount] = kFontFile;
  names[kSpriteCount + 1] = kPictureFile;
  return names;
}();

// ---- sprite numbers by role -------------------------------------------------

constexpr std::int16_t kPlayerSprite = 0;   // the player's craft
constexpr std::int16_t kLastEnemyKind = 9;  // enemy kinds 1 to 9 are sprites 1 to 9
constexpr std::int16_t kPlayerShot2 = 10;   // the player's shots at weapon levels 2, 1, 3, 4
constexpr std::int16_t kPlayerShot1 = 28;
constexpr std::int16_t kPlayerShot3 = 29;
constexpr std::int16_t kPlayerShot4 = 30;
constexpr std::int16_t kEnemyShot1 = 11;  // shot of enemy kinds 1, 3 and 7
constexpr std::int16_t kEnemyShot2 = 12;  // kinds 2 and 4
constexpr std::int16_t kEnemyShot3 = 13;  // kinds 5 and 6
constexpr std::int16_t kEnemyShot4 = 14;  // kind 8
constexpr std::int16_t kEnemyShot5 = 15;  // kind 9
constexpr std::int16_t kBoomBefore = 16;  // set just before the first explosion frame; never drawn
constexpr std::int16_t kFirstBoom = 17;   // explosion frames 17 to 20
constexpr std::int16_t kLastBoom = 20;
constexpr std::int16_t kEnergyTrack = 21;  // score1.spr: the heads-up display picture, the energy track
constexpr std::int16_t kEnergyCell = 22;   // one energy cell of the heads-up display
constexpr std::int16_t kFirstStrip = 23;   // the ground strips 23, 24 and 25
constexpr int kStripCount = 3;
constexpr std::int16_t kEnergyCapsule = 26;
constexpr std::int16_t kWeaponCapsule = 27;
constexpr std::int16_t kKingSprite = 31;     // the boss
constexpr std::int16_t kKingShot = 32;       // the boss's common shot
constexpr std::int16_t kKingRareShot = 33;   // the boss's rare shot
constexpr std::int16_t kFirstKingBoom = 35;  // the boss's destruction, 35 to 38
constexpr std::int16_t kLastKingBoom = 38;
constexpr std::int16_t kSpareLife = 39;  // the spare-life marker

constexpr bool is_strip(int num) { return num >= kFirstStrip && num < kFirstStrip + kStripCount; }

}  // namespace skylance
