// SPDX-License-Identifier: MIT
// What the sprite catalogue promises, checked when the game is compiled.
#include "assets/sprite_catalogue.h"

namespace skylance {

namespace {

constexpr bool sizes_follow_pixels() {
  for (const catalogue_entry& e : sprite_catalogue)
    if (e.size != 32 + e.pixels + e.pixels / 8 || e.pixels <= 0) return false;
  return true;
}

// The strips are drawn one under the other and rotated in rows of 320 bytes.
constexpr bool strips_are_320_wide() {
  for (int n = kFirstStrip; n < kFirstStrip + kStripCount; ++n)
    if (sprite_catalogue[n].pixels % kStripWidth != 0) return false;
  return true;
}

static_assert(sizes_follow_pixels(), "every size is 32 + P + P/8");
static_assert(strips_are_320_wide(), "a ground strip is 320 pixels wide");

}  // namespace

}  // namespace skylance
