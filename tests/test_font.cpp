// SPDX-License-Identifier: MIT
// Text in the 8 by 8 font: placement, transparency, the characters without
// a glyph, the edges of the page, and the font file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "data_fixture.h"
#include "graphics/font.h"
#include "graphics/pages.h"

namespace {

using namespace skylance;
namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;
using fixture::bad_file_line;

constexpr std::uint8_t kBackground = 0x11;
constexpr std::uint8_t kGuard = 0x5A;
constexpr std::size_t kGuardBytes = 2048;

// A page of its own with guard bytes on both sides, and a font in which
// every glyph is different (row 0 holds the glyph's number + 1).
class Font : public testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_font_, EF, sizeof EF);
    for (int g = 0; g < 44; ++g) {
      EF[g][0] = static_cast<std::uint8_t>(g + 1);
      for (int r = 1; r < 8; ++r) EF[g][r] = static_cast<std::uint8_t>((0x80 >> ((g + r) % 8)) | 0x01);
    }
    memory_.assign(kGuardBytes + kPageBytes + kGuardBytes, kGuard);
    std::memset(memory_.data() + kGuardBytes, kBackground, kPageBytes);
    saved_page_ = page[1];
    page[1] = memory_.data() + kGuardBytes;
    expected_.assign(kPageBytes, kBackground);
  }
  void TearDown() override {
    page[1] = saved_page_;
    std::memcpy(EF, saved_font_, sizeof EF);
  }
  // Puts glyph g with its top-left pixel at (col, row) into the expected page.
  void expect_glyph(int col, int row, int g, std::uint8_t color) {
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) {
        if (EF[g][r] & (0x80 >> k)) expected_[(row + r) * 320 + col + k] = color;
      }
    }
  }
  bytes page_bytes() const { return bytes(page[1], page[1] + kPageBytes); }
  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (memory_[i] != kGuard || memory_[kGuardBytes + kPageBytes + i] != kGuard) return false;
    }
    return true;
  }
  std::uint8_t saved_font_[44][8];
  bytes memory_, expected_;
  std::uint8_t* saved_page_ = nullptr;
};

TEST_F(Font, TextStartsFourPixelsLeftAndEveryCharacterTakesACell) {
  eng_put(100, 95, "AGAIN PLAY  ENTER/N", 6);
  const std::string text = "AGAIN PLAY  ENTER/N";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;  // an empty cell
    expect_glyph(96 + 8 * static_cast<int>(i), 95, c == '/' ? 27 : c - 'A', 6);
  }
  EXPECT_EQ(page_bytes(), expected_);
  EXPECT_EQ(page[1][95 * 320 + 96 + 7], 6);  // row 0 of 'A' is 01h: its cell's last column
  EXPECT_EQ(page[1][95 * 320 + 96 + 8], kBackground);
}

TEST_F(Font, EveryGlyphOfTheTableAndCharactersWithoutOne) {
  // Digits, '.', '=', '-'; ',', lower case, space and codes of 80h and above
  // draw nothing but keep their cell.
  eng_put(20, 40, "0123456789.=-,a \xC1Z", 12);
  const int glyphs[] = {28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 26, 38, 39, -1, -1, -1, -1, 25};
  for (int i = 0; i < 18; ++i) {
    if (glyphs[i] >= 0) expect_glyph(16 + 8 * i, 40, glyphs[i], 12);
  }
  EXPECT_EQ(page_bytes(), expected_);
}

TEST_F(Font, ClearPixelsLeaveThePictureAndASecondTextOnlyAddsItsOwn) {
  eng_put(50, 50, "B", 8);
  eng_put(49, 49, "B", 9);
  expect_glyph(46, 50, 1, 8);
  expect_glyph(45, 49, 1, 9);
  EXPECT_EQ(page_bytes(), expected_);
}

TEST_F(Font, PixelsOutsideThePageAreDroppedAndColumnsPast319Wrap) {
  std::memset(EF[0], 0xFF, 8);  // 'A' is a full block
  // At (0, 0): columns -4 to -1 of row 0 have no place; those of rows 1 to
  // 7 land at the end of the row above.
  eng_put(0, 0, "A", 3);
  // At (320, 50): columns 4 to 7 pass column 319 and go on in the next row.
  eng_put(320, 50, "A", 4);
  // At (316, 196): the rows below row 199 have no place.
  eng_put(316, 196, "A", 5);
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      const int at0 = r * 320 + k - 4;
      if (at0 >= 0) expected_[at0] = 3;
      expected_[(50 + r) * 320 + 316 + k] = 4;
      if (196 + r < 200) expected_[(196 + r) * 320 + 312 + k] = 5;
    }
  }
  EXPECT_EQ(page_bytes(), expected_);
  EXPECT_TRUE(guards_intact());
  EXPECT_EQ(page[1][51 * 320 + 0], 4);  // the wrap itself
}

TEST_F(Font, TextStopsAfter255Characters) {
  // 255 spaces, then an 'A' whose cell would be at column 96.
  std::string text(255, ' ');
  text += "A";
  eng_put(static_cast<std::int16_t>(100 - 8 * 255), 60, text.c_str(), 7);
  EXPECT_EQ(page_bytes(), expected_);
  eng_put(static_cast<std::int16_t>(100 - 8 * 254), 60, text.c_str() + 1, 7);
  expect_glyph(96, 60, 0, 7);
  EXPECT_EQ(page_bytes(), expected_);
}

class FontFile : public Font {
 protected:
  void SetUp() override {
    Font::SetUp();
    scratch_ = std::make_unique<fixture::scratch_folder>();
  }
  void TearDown() override {
    scratch_.reset();
    Font::TearDown();
  }
  static void write(const char* name, const bytes& b) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  std::unique_ptr<fixture::scratch_folder> scratch_;
};

TEST_F(FontFile, ReadsTheFirst352BytesIntoTheGlyphTable) {
  bytes file(400);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + 1);
  write("eng.fnt", file);
  read_font("eng.fnt");
  EXPECT_EQ(std::memcmp(EF, file.data(), 352), 0);
  EXPECT_EQ(EF[43][7], file[351]);
}

TEST_F(FontFile, ShortMissingOrUnreadableFontEndsTheProgram) {
  std::uint8_t before[44][8];
  std::memcpy(before, EF, sizeof EF);
  write("short.fnt", bytes(351, 0xFF));
  fs::create_directory("folder.fnt");
  EXPECT_EQ(bad_file_line([] { read_font("short.fnt"); }),
            "short.fnt: file holds 351 bytes, a font needs 352 (44 glyphs of 8 bytes)\n");
  EXPECT_EQ(bad_file_line([] { read_font("eng.fnt"); }), "eng.fnt: file is missing\n");
  EXPECT_EQ(bad_file_line([] { read_font("folder.fnt"); }), "folder.fnt: not a regular file\n");
  EXPECT_EQ(std::memcmp(EF, before, sizeof EF), 0);  // the table is left as it was
}

}  // namespace
