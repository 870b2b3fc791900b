// SPDX-License-Identifier: MIT
// The data files the build makes: every one loads, with the catalogue's
// pixel counts, and the picture covers the whole page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "assets/sprite_files.h"
#include "graphics/font.h"
#include "graphics/pages.h"
#include "graphics/pcx.h"

namespace {

using namespace skylance;
namespace fs = std::filesystem;

class BuiltDataFiles : public testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = SKYLANCE_DATA_DIR;
    for (const catalogue_entry& e : sprite_catalogue) {
      if (!fs::exists(dir / e.file)) GTEST_SKIP() << "no built data files in " << dir;
    }
    if (!fs::exists(dir / "eng.fnt") || !fs::exists(dir / "mugi.pcx")) {
      GTEST_SKIP() << "no built data files in " << dir;
    }
    old_dir_ = fs::current_path();
    fs::current_path(dir);
    moved_ = true;
    std::memcpy(saved_font_, EF, sizeof EF);
    saved_page_ = page[1];
  }
  void TearDown() override {
    if (!moved_) return;
    release_patterns();
    std::memcpy(EF, saved_font_, sizeof EF);
    page[1] = saved_page_;
    fs::current_path(old_dir_);
  }
  fs::path old_dir_;
  bool moved_ = false;
  std::uint8_t saved_font_[44][8];
  std::uint8_t* saved_page_ = nullptr;
};

TEST_F(BuiltDataFiles, EverySpriteAndTheFontLoad) {
  make_pattern();
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(sprite_catalogue[n].file);
    EXPECT_NE(pattern[n], nullptr);
    EXPECT_EQ(head[n].sx * head[n].sy, sprite_catalogue[n].pixels);
  }
  for (int n = 23; n <= 25; ++n) EXPECT_EQ(head[n].sx, 320);
  for (int n = 40; n < 50; ++n) EXPECT_EQ(pattern[n], nullptr);
  // Every glyph that text can show has at least one lit pixel.
  for (int g = 0; g < 40; ++g) {
    bool lit = false;
    for (const std::uint8_t row : EF[g]) lit = lit || row != 0;
    EXPECT_TRUE(lit) << "glyph " << g << " is empty";
  }
}

TEST_F(BuiltDataFiles, PictureCoversTheWholePage) {
  // Decoded onto two pages of different colours, the picture must come out
  // the same: every byte of the page is its own.
  std::vector<std::uint8_t> a(kPageBytes, 0x00), b(kPageBytes, 0xFF);
  page[1] = a.data();
  read_pcx("mugi.pcx", 1);
  page[1] = b.data();
  read_pcx("mugi.pcx", 1);
  EXPECT_GE(pcx_head.x2, 319);
  EXPECT_GE(pcx_head.y2, 199);
  EXPECT_EQ(a, b);
  bool coloured = false;
  for (const std::uint8_t c : palette) coloured = coloured || c != 0;
  EXPECT_TRUE(coloured);
}

}  // namespace
