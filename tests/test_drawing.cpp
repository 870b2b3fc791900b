// SPDX-License-Identifier: MIT
// Pages, sprite drawing with clipping, and the scrolling strips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/sprite_files.h"
#include "graphics/pages.h"
#include "graphics/sprites.h"
#include "graphics/strips.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;

// A sprite in a free slot: pixel (i, j) is 1 + (i + 16 * j) % 250, so every
// pixel is drawn and tells where it came from.
void load_test_sprite(int num, int w, int h) {
  head[num] = {};
  head[num].sx = static_cast<std::int16_t>(w);
  head[num].sy = static_cast<std::int16_t>(h);
  // Comes from malloc because unload() gives it back with free. The slot has to be empty
  // beforehand, since an earlier pointer would be overwritten here and its memory lost.
  pattern[num] = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w * h)));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) pattern[num][j * w + i] = static_cast<std::uint8_t>(1 + (i + 16 * j) % 250);
}

// Setting the pointer to null marks the slot as empty, so nothing can free the same memory a
// second time.
void unload(int num) {
  std::free(pattern[num]);
  pattern[num] = nullptr;
  head[num] = {};
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::reset();
    page_on();
  }
  void TearDown() override {
    page_off();
    platform::headless::reset();
  }
  // A page is rows of 320 bytes. Nothing is checked here, so x must be within 0 to 319 and y
  // within 0 to 199.
  static std::uint8_t at(int x, int y) { return page[1][y * 320 + x]; }
};

TEST_F(Drawing, PagesStartBlackFlipAndClear) {
  for (int i = 0; i < kPageBytes; ++i) ASSERT_EQ(page[1][i] | page[2][i], 0);
  EXPECT_EQ(page[3], nullptr);
  // Marks the two pages in different places, so that the checks after the flip can tell which one
  // was shown: the 7 of page 1 arrives on page 0, the 9 of page 2 does not.
  page[1][123] = 7;
  page[2][5] = 9;
  page_flip();
  EXPECT_EQ(page[0][123], 7);
  EXPECT_EQ(page[0][5], 0);
  EXPECT_EQ(std::memcmp(page[1], page[2], kPageBytes), 0);
  clear_page(2);
  // A cleared page is filled with colour 1, whereas a new page starts with colour 0.
  for (int i = 0; i < kPageBytes; ++i) ASSERT_EQ(page[2][i], 1);
  EXPECT_EQ(platform::headless::presentations_made(), 1u);
}

TEST_F(Drawing, PutSpriteLeavesColourZeroOut) {
  head[45] = {};
  head[45].sx = 3;
  head[45].sy = 2;
  std::uint8_t pixels[] = {0, 255, 0, 4, 0, 5};
  // A background of 77, which the sprite does not contain, tells a pixel left out from one drawn
  // with colour 0.
  std::memset(page[1], 77, kPageBytes);
  put_sprite(45, 0, 0, 2, 1, pixels, 10, 20, page[1]);
  EXPECT_EQ(at(10, 20), 77);
  EXPECT_EQ(at(11, 20), 255);
  EXPECT_EQ(at(12, 20), 77);
  EXPECT_EQ(at(10, 21), 4);
  EXPECT_EQ(at(11, 21), 77);
  EXPECT_EQ(at(12, 21), 5);
  // The source row is still three pixels wide: row 1, column 1 is pixels[4], a 0 that leaves the
  // 77, and pixels[5] puts its 5 at column 1 of the page.
  put_sprite(45, 1, 1, 2, 1, pixels, 0, 0, page[1]);  // a sub-rectangle: row 1, columns 1..2
  EXPECT_EQ(at(0, 0), 77);
  EXPECT_EQ(at(1, 0), 5);
  head[45] = {};
}

TEST_F(Drawing, ApplySpriteClipsAtEveryEdge) {
  load_test_sprite(45, 16, 10);
  struct Case {
    const char* name;
    std::int16_t x, y;
    std::int16_t x_after, y_after;
    // Expected: the sprite column shown at screen column sc0, the first and
    // last screen columns and rows covered; drawn == false: nothing at all.
    bool drawn;
    int first_col, last_col, first_row, last_row, sprite_col0, sprite_row0;
  };
  // With x at -5, sprite columns 5 to 15 land on screen columns 0 to 10, and the object is moved
  // to x 0. The edges differ: a single column left over at the left is drawn, but a single column
  // at the right or a single row at the bottom is not.
  const Case cases[] = {
      {"inside", 50, 60, 50, 60, true, 50, 65, 60, 69, 0, 0},
      {"left cut", -5, 60, 0, 60, true, 0, 10, 60, 69, 5, 0},
      {"one column left", -15, 60, 0, 60, true, 0, 0, 60, 69, 15, 0},
      {"wholly left", -16, 60, 0, 60, false, 0, 0, 0, 0, 0, 0},
      {"top cut", 50, -3, 50, 0, true, 50, 65, 0, 6, 0, 3},
      {"bottom cut", 50, 195, 50, 195, true, 50, 65, 195, 199, 0, 0},
      {"two rows at bottom", 50, 198, 50, 198, true, 50, 65, 198, 199, 0, 0},
      {"one row at bottom", 50, 199, 50, 199, false, 0, 0, 0, 0, 0, 0},
      {"two columns at right", 318, 60, 318, 60, true, 318, 319, 60, 69, 0, 0},
      {"one column at right", 319, 60, 319, 60, false, 0, 0, 0, 0, 0, 0},
      {"beyond right", 320, 60, 320, 60, false, 0, 0, 0, 0, 0, 0},
      {"beyond bottom", 50, 200, 50, 200, false, 0, 0, 0, 0, 0, 0},
      {"top left corner", -4, -2, 0, 0, true, 0, 11, 0, 7, 4, 2},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::memset(page[1], 0, kPageBytes);
    NODE obj{};
    obj.x = tc.x;
    obj.y = tc.y;
    obj.c = 45;
    apply_sprite(&obj);
    EXPECT_EQ(obj.x, tc.x_after);
    EXPECT_EQ(obj.y, tc.y_after);
    int lit = 0;
    // No pixel of the test sprite is 0, so this counts every pixel drawn. Together with the two
    // corners checked below, it shows up anything drawn outside the expected rectangle.
    for (int i = 0; i < kPageBytes; ++i) lit += page[1][i] != 0;
    if (!tc.drawn) {
      EXPECT_EQ(lit, 0);
      continue;
    }
    const int cols = tc.last_col - tc.first_col + 1;
    const int rows = tc.last_row - tc.first_row + 1;
    EXPECT_EQ(lit, cols * rows);
    // For the top left corner case the first pixel is 1 + (4 + 16 * 2) = 37 and the last, 11
    // columns and 7 rows further, is 1 + (15 + 16 * 9) = 160.
    const auto expected_pixel = [&](int sc, int sr) {
      return static_cast<std::uint8_t>(1 + (tc.sprite_col0 + sc + 16 * (tc.sprite_row0 + sr)) % 250);
    };
    EXPECT_EQ(at(tc.first_col, tc.first_row), expected_pixel(0, 0));
    EXPECT_EQ(at(tc.last_col, tc.last_row), expected_pixel(cols - 1, rows - 1));
  }
  load_test_sprite(46, 1, 10);
  NODE thin{};
  thin.x = 10;
  thin.y = 10;
  thin.c = 46;
  std::memset(page[1], 0, kPageBytes);
  apply_sprite(&thin);
  for (int i = 0; i < kPageBytes; ++i) ASSERT_EQ(page[1][i], 0) << "a one-pixel-wide sprite is never drawn";
  unload(45);
  unload(46);
}

TEST_F(Drawing, CopyImageCopiesEveryPixelOfTheRectangle) {
  // The source holds only 0 to 6, so a 9 in the destination is a byte that was not written.
  std::vector<std::uint8_t> src(320 * 4), dst(320 * 4, 9);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i % 7);
  // Both corners belong to the rectangle: columns 300 to 319 are 20 pixels a row, and column 20 of
  // the destination must keep its 9.
  copy_image(src.data(), 300, 0, 319, 3, dst.data(), 0, 0);
  for (int r = 0; r < 4; ++r) {
    for (int k = 0; k < 20; ++k) EXPECT_EQ(dst[r * 320 + k], src[r * 320 + 300 + k]);
    EXPECT_EQ(dst[r * 320 + 20], 9);
  }
}

TEST_F(Drawing, StripsRotateWithoutLossAndComeBack) {
  const int heights[3] = {12, 20, 40};
  std::vector<std::vector<std::uint8_t>> original(3);
  for (int i = 0; i < 3; ++i) {
    load_test_sprite(23 + i, 320, heights[i]);
    // Replaces the test sprite's pixels with values that differ by 31, modulo 256, from one column
    // to the next, so that a turn by one column too many is noticed.
    for (int p = 0; p < 320 * heights[i]; ++p)
      pattern[23 + i][p] = static_cast<std::uint8_t>((p * 31 + p / 320) % 256);
    original[i].assign(pattern[23 + i], pattern[23 + i] + 320 * heights[i]);
  }
  make_strip_buffers();
  // Pixels each strip moves per frame. A full turn of 320 columns takes 320 / 2 = 160, 320 / 4 =
  // 80 and 320 / 8 = 40 frames, the periods below.
  const int shift[3] = {2, 4, 8};
  const int period[3] = {160, 80, 40};
  for (int frame = 1; frame <= 160; ++frame) {
    rotate_image();
    for (int i = 0; i < 3; ++i) {
      // The total shift so far, wrapped at the strip's width: after 100 frames the third strip has
      // moved 800 pixels, which is 160.
      const int by = frame * shift[i] % 320;
      // Steps of 7 rows and 13 columns take samples only, which keeps 160 frames cheap. Whole
      // strips are compared after the first full turn and at frame 160, a multiple of all three
      // periods.
      for (int r = 0; r < heights[i]; r += 7) {
        for (int c = 0; c < 320; c += 13) {
          ASSERT_EQ(pattern[23 + i][r * 320 + c], original[i][r * 320 + (c + by) % 320])
              << "strip " << i << " frame " << frame;
        }
      }
      if (frame == period[i] || frame == 160) {
        EXPECT_EQ(std::memcmp(pattern[23 + i], original[i].data(), original[i].size()), 0) << "strip " << i;
      }
    }
  }
  for (int i = 0; i < 3; ++i) unload(23 + i);  // page_off releases temp
}

}  // namespace
