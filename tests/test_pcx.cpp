// SPDX-License-Identifier: MIT
// PCX pictures: decoding into a page, the palette, and bad files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/program_end.h"
#include "data_fixture.h"
#include "graphics/pages.h"
#include "graphics/pcx.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;
namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;
using fixture::bad_file_line;
using fixture::write_file;

constexpr std::uint8_t kBefore = 0x11;  // what the page holds before a load
constexpr std::uint8_t kGuard = 0x5A;   // the bytes just outside the page
constexpr std::size_t kGuardBytes = 512;

bytes header(std::int16_t x2, std::int16_t y2) {
  bytes h(128, 0);
  h[0] = 10;  // maker
  h[1] = 5;   // version
  h[2] = 1;   // run-length
  h[3] = 8;   // bits per pixel
  h[8] = static_cast<std::uint8_t>(x2 & 0xFF);
  h[9] = static_cast<std::uint8_t>((x2 >> 8) & 0xFF);
  h[10] = static_cast<std::uint8_t>(y2 & 0xFF);
  h[11] = static_cast<std::uint8_t>((y2 >> 8) & 0xFF);
  h[65] = 1;  // one plane
  const int row = x2 + 1;
  h[66] = static_cast<std::uint8_t>(row & 0xFF);
  h[67] = static_cast<std::uint8_t>((row >> 8) & 0xFF);
  return h;
}

// Header, pixel data, then (as the format puts it) the 0Ch marker and the
// palette, or only the palette.
bytes picture(std::int16_t x2, std::int16_t y2, const bytes& pixels, const bytes& pal, bool marker = true) {
  const bytes h = header(x2, y2);
  bytes f(h.size() + pixels.size() + (marker ? 1 : 0) + pal.size());
  auto at = std::copy(h.begin(), h.end(), f.begin());
  at = std::copy(pixels.begin(), pixels.end(), at);
  if (marker) *at++ = 0x0C;
  std::copy(pal.begin(), pal.end(), at);
  return f;
}

bytes grey_palette() {
  bytes p(768);
  for (int i = 0; i < 768; ++i) p[i] = static_cast<std::uint8_t>(i / 3);
  return p;
}

// A page of its own with guard bytes on both sides, in a folder of its own.
class PcxPicture : public testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<fixture::scratch_folder>();
    memory_.assign(kGuardBytes + kPageBytes + kGuardBytes, kGuard);
    std::memset(memory_.data() + kGuardBytes, kBefore, kPageBytes);
    saved_page_ = page[1];
    page[1] = memory_.data() + kGuardBytes;
  }
  void TearDown() override {
    page[1] = saved_page_;
    scratch_.reset();
  }
  bytes page_bytes() const { return bytes(page[1], page[1] + kPageBytes); }
  bool guards_intact() const {
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
      if (memory_[i] != kGuard || memory_[kGuardBytes + kPageBytes + i] != kGuard) return false;
    }
    return true;
  }
  std::unique_ptr<fixture::scratch_folder> scratch_;
  bytes memory_;
  std::uint8_t* saved_page_ = nullptr;
};

TEST_F(PcxPicture, FullPictureFillsThePageAndStopsAfterTheLastRow) {
  // Each row: five runs of 63 (colours of every range, C0h and above
  // included), then five literals.
  bytes pixels, expected(kPageBytes);
  for (int y = 0; y < 200; ++y) {
    int x = 0;
    for (int r = 0; r < 5; ++r) {
      const auto colour = static_cast<std::uint8_t>(y + 50 * r);
      pixels.push_back(0xC0 | 63);
      pixels.push_back(colour);
      for (int i = 0; i < 63; ++i) expected[y * 320 + x++] = colour;
    }
    for (int i = 0; i < 5; ++i) {
      const auto colour = static_cast<std::uint8_t>((y + i) % 0xC0);
      pixels.push_back(colour);
      expected[y * 320 + x++] = colour;
    }
  }
  write_file("mugi.pcx", picture(319, 199, pixels, grey_palette()));
  read_pcx("mugi.pcx", 1);
  EXPECT_EQ(page_bytes(), expected);
  EXPECT_TRUE(guards_intact());
  EXPECT_EQ(pcx_head.maker, 10);
  EXPECT_EQ(pcx_head.x2, 319);
  EXPECT_EQ(pcx_head.y2, 199);
}

TEST_F(PcxPicture, SmallerPictureLeavesTheRestOfThePage) {
  bytes pixels;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 160; ++x) pixels.push_back(static_cast<std::uint8_t>((x + y) % 0xC0));
  }
  write_file("small.pcx", picture(159, 99, pixels, grey_palette()));
  read_pcx("small.pcx", 1);
  const bytes got = page_bytes();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t want = (x < 160 && y < 100) ? static_cast<std::uint8_t>((x + y) % 0xC0) : kBefore;
      ASSERT_EQ(got[y * 320 + x], want) << "at " << x << ", " << y;
    }
  }
}

TEST_F(PcxPicture, RunsOfLengthZeroHighColoursAndRunsPastTheLastColumn) {
  // A 4 x 2 picture. Row 0: C0h 55h is a run of none; 01h, 02h literals;
  // C2h C5h two pixels of C5h. Row 1: a run of 6 is not cut at column 3 and
  // goes on to the right of the picture.
  write_file("tokens.pcx", picture(3, 1, {0xC0, 0x55, 0x01, 0x02, 0xC2, 0xC5, 0xC6, 0x09}, grey_palette()));
  read_pcx("tokens.pcx", 1);
  bytes expected(kPageBytes, kBefore);
  expected[0] = 0x01;
  expected[1] = 0x02;
  expected[2] = 0xC5;
  expected[3] = 0xC5;
  for (int x = 0; x < 6; ++x) expected[320 + x] = 0x09;
  EXPECT_EQ(page_bytes(), expected);
}

TEST_F(PcxPicture, ShortPixelDataReadsOnThroughThePaletteThenFillsWith255) {
  // Three pixels, then the decoder reads the marker and the palette (all
  // 04h, literals) as pixels, then the end of the file: colour 255 in runs
  // of 63, the last of which crosses the end of the page.
  write_file("short.pcx", picture(319, 199, {0x07, 0x08, 0x09}, bytes(768, 0x04)));
  read_pcx("short.pcx", 1);
  bytes expected(kPageBytes, 255);
  expected[0] = 0x07;
  expected[1] = 0x08;
  expected[2] = 0x09;
  expected[3] = 0x0C;
  for (int i = 0; i < 768; ++i) expected[4 + i] = 0x04;
  ASSERT_NE((kPageBytes - 772) % 63, 0);  // so the last run does cross the end
  EXPECT_EQ(page_bytes(), expected);
  EXPECT_TRUE(guards_intact());
}

TEST_F(PcxPicture, RunCrossingTheEndOfRow199WritesNothingBeyondThePage) {
  bytes pixels;
  for (int y = 0; y < 200; ++y) {
    for (int i = 0; i < 5; ++i) pixels.insert(pixels.end(), {0xC0 | 63, 0x21});
    pixels.insert(pixels.end(), {0xC0 | 2, 0x22});
    pixels.insert(pixels.end(), {0xC0 | 63, 0x23});  // 3 on this row, 60 beyond
  }
  write_file("cross.pcx", picture(319, 199, pixels, grey_palette()));
  read_pcx("cross.pcx", 1);
  EXPECT_TRUE(guards_intact());
  const bytes got = page_bytes();
  EXPECT_EQ(got[199 * 320 + 317], 0x23);
  EXPECT_EQ(got[199 * 320 + 319], 0x23);
  // Rows above are overwritten by the next row's decoding, as in the game.
  EXPECT_EQ(got[320], 0x21);
}

TEST_F(PcxPicture, PaletteIsTheLast768BytesShiftedToSixBits) {
  bytes pal(768);
  for (int i = 0; i < 768; ++i) pal[i] = static_cast<std::uint8_t>(i);
  pal[0] = 255;
  pal[1] = 4;
  pal[2] = 3;
  // No 0Ch marker, and bytes between the pixel data and the palette.
  bytes pixels(21, 0x77);
  pixels[0] = 0x05;
  write_file("nomark.pcx", picture(0, 0, pixels, pal, false));
  read_pcx("nomark.pcx", 1);
  EXPECT_EQ(palette[0], 63);
  EXPECT_EQ(palette[1], 1);
  EXPECT_EQ(palette[2], 0);
  for (int i = 3; i < 768; ++i) ASSERT_EQ(palette[i], (i & 0xFF) >> 2) << i;
  EXPECT_EQ(std::memcmp(platform::headless::current_palette(), palette, 768), 0);
  EXPECT_EQ(page[1][0], 0x05);
  EXPECT_EQ(page[1][1], kBefore);
}

TEST_F(PcxPicture, PalleteSetsOnlyThePalette) {
  bytes pal(768, 200);
  write_file("mugi.pcx", picture(319, 199, {}, pal));
  pallete("mugi.pcx");
  EXPECT_EQ(palette[100], 50);
  EXPECT_EQ(platform::headless::current_palette()[767], 50);
  EXPECT_EQ(page_bytes(), bytes(kPageBytes, kBefore));
}

TEST_F(PcxPicture, LastRowBelowZeroDecodesNothingLastColumnBelowZeroEndsEveryRowAtOnce) {
  for (const auto& [x2, y2] : {std::pair<std::int16_t, std::int16_t>{319, -1}, {-320, -5}}) {
    SCOPED_TRACE(testing::Message() << x2 << ", " << y2);
    write_file("neg.pcx", picture(x2, y2, {0x01, 0x02, 0x03}, grey_palette()));
    read_pcx("neg.pcx", 1);
    EXPECT_EQ(page_bytes(), bytes(kPageBytes, kBefore)) << "no row is decoded";
    EXPECT_EQ(palette[767], 63) << "the palette is set all the same";
  }
  // Each literal or run is a row of its own, starting at column 0; the
  // fourth row (a run of 63) lies wholly on the page.
  write_file("neg.pcx", picture(-1, 3, {0x01, 0xC3, 0x07, 0xC0, 0x09, 0xFF, 0x08, 0x05}, grey_palette()));
  read_pcx("neg.pcx", 1);
  bytes expected(kPageBytes, kBefore);
  expected[0] = 0x01;
  for (int i = 0; i < 3; ++i) expected[320 + i] = 0x07;
  for (int i = 0; i < 63; ++i) expected[3 * 320 + i] = 0x08;
  EXPECT_EQ(page_bytes(), expected) << "the empty run C0h is a row of no pixels";
  EXPECT_TRUE(guards_intact());
}

// A file of 768 to 895 bytes: the palette is its last 768 bytes (the header
// among them), the pixel data what follows the header, then colour 255.
TEST_F(PcxPicture, FileOf768To895BytesLoadsByTheFillRule) {
  for (const std::size_t size : {std::size_t{768}, std::size_t{895}}) {
    SCOPED_TRACE(size);
    bytes file = header(319, 199);
    while (file.size() < size) file.push_back(static_cast<std::uint8_t>(0x40 + file.size() % 64));
    write_file("small.pcx", file);
    read_pcx("small.pcx", 1);
    for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], file[size - 768 + i] >> 2) << i;
    bytes expected(kPageBytes, 255);
    for (std::size_t i = 128; i < size; ++i) expected[i - 128] = file[i];
    EXPECT_EQ(page_bytes(), expected);
    EXPECT_TRUE(guards_intact());
  }
}

TEST_F(PcxPicture, BadFilesEndTheProgramWithOneLine) {
  fs::create_directory("folder.pcx");
  write_file("empty.pcx", {});
  write_file("short.pcx", bytes(767, 0x01));
  struct row {
    const char* name;
    bool palette_only;
    std::string line;
  };
  const row rows[] = {
      {"mugi.pcx", false, "mugi.pcx: file is missing\n"},
      {"folder.pcx", false, "folder.pcx: not a regular file\n"},
      {"empty.pcx", false,
       "empty.pcx: file holds 0 bytes, shorter than the 128-byte header and the 768-byte palette\n"},
      {"short.pcx", false,
       "short.pcx: file holds 767 bytes, shorter than the 128-byte header and the 768-byte palette\n"},
      {"mugi.pcx", true, "mugi.pcx: file is missing\n"},
      {"short.pcx", true,
       "short.pcx: file holds 767 bytes, shorter than the 128-byte header and the 768-byte palette\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(bad_file_line([&] {
                if (r.palette_only) {
                  pallete(r.name);
                } else {
                  read_pcx(r.name, 1);
                }
              }),
              r.line);
  }
  EXPECT_EQ(page_bytes(), bytes(kPageBytes, kBefore));
}

}  // namespace
