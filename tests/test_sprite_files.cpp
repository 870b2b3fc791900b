// SPDX-License-Identifier: MIT
// Sprite files: the header, unpacked and packed pixel data, the tables, the
// catalogue, and the message for every kind of bad file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/sprite_files.h"
#include "base/program_end.h"
#include "data_fixture.h"
#include "graphics/font.h"

namespace {

using namespace skylance;
namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;
using fixture::bad_file_line;
using fixture::write_file;

// Builds a sprite file in memory: a 32-byte header, then data exactly as given, with no check that
// it matches the size or code, so that tests can make bad files as well. Sizes are stored low byte
// first and negative ones in two's complement: sy = -16 becomes F0 FF.
bytes sprite_file(std::int16_t sx, std::int16_t sy, std::int8_t code, const bytes& data) {
  bytes f(32 + data.size(), 0);
  std::memcpy(f.data(), "test sprite", 11);
  f[23] = static_cast<std::uint8_t>(code);
  f[24] = 0x34;  // mx, my: read and not used
  f[25] = 0x12;
  f[26] = 0xFF;
  f[27] = 0xFF;
  f[28] = static_cast<std::uint8_t>(sx & 0xFF);
  f[29] = static_cast<std::uint8_t>((sx >> 8) & 0xFF);
  f[30] = static_cast<std::uint8_t>(sy & 0xFF);
  f[31] = static_cast<std::uint8_t>((sy >> 8) & 0xFF);
  std::copy(data.begin(), data.end(), f.begin() + 32);
  return f;
}

// Each test runs in a folder of its own, which is the current directory
// (the game finds its files there by name).
class SpriteFiles : public testing::Test {
 protected:
  // The sprite tables and the font EF are globals shared by every test in the process. Slots start
  // empty so that a null pattern means the loader left it so, and EF is saved because make_pattern
  // overwrites it.
  void SetUp() override {
    scratch_ = std::make_unique<fixture::scratch_folder>();
    release_patterns();
    std::memcpy(saved_font_, EF, sizeof EF);
  }
  void TearDown() override {
    release_patterns();
    std::memcpy(EF, saved_font_, sizeof EF);
    scratch_.reset();
  }
  std::unique_ptr<fixture::scratch_folder> scratch_;
  // 44 glyphs of 8 bytes, 352 in all; the shape must match EF, whose size drives both copies.
  std::uint8_t saved_font_[44][8];
};

// A nonzero byte n in the stream stands for n clear pixels; a 0 is followed by a count and that
// many literal pixels. So 03 00 02 07 08 gives 0 0 0 7 8. Unpacking ends once p pixels are made,
// when the stream runs out, or at a token that would pass pixel p. A token that is cut short or
// too long writes none of its pixels.
TEST(UnpackPixels, ProducesThePixelsOrStopsWithinBothBuffers) {
  struct row {
    const char* what;
    std::int32_t p;
    bytes stream;
    bytes pixels;  // what is produced (the rest of the output stays untouched)
    // A token cut off by the end of the stream counts as taken, while one that would pass the last
    // pixel does not: in 03 03 with p = 5 the second run is refused and the count stays at 1,
    // which is that token's offset.
    std::int32_t bytes_taken;
    bool passes_end;
  };
  const bytes ff_run(255, 0);
  const row rows[] = {
      {"run then literal", 5, {0x03, 0x00, 0x02, 0x07, 0x08}, {0, 0, 0, 7, 8}, 5, false},
      {"run across a row end (4 x 2)", 8, {0x06, 0x00, 0x02, 0x05, 0x06}, {0, 0, 0, 0, 0, 0, 5, 6}, 5, false},
      {"empty literal produces nothing", 3, {0x00, 0x00, 0x01, 0x00, 0x02, 0x09, 0x09}, {0, 9, 9}, 7, false},
      {"FF is 255 clear pixels", 255, {0xFF}, ff_run, 1, false},
      {"bytes after the last token are not read", 2, {0x00, 0x02, 0x04, 0x05, 0x00}, {4, 5}, 4, false},
      {"stream ends after a run", 5, {0x02}, {0, 0}, 1, false},
      {"stream ends inside a literal", 5, {0x01, 0x00, 0x04, 0x01, 0x02}, {0}, 5, false},
      {"stream ends before a count byte", 3, {0x01, 0x00}, {0}, 2, false},
      {"empty stream", 4, {}, {}, 0, false},
      {"run passes the last pixel", 5, {0x03, 0x03}, {0, 0, 0}, 1, true},
      {"literal passes the last pixel", 2, {0x00, 0x03, 0x01, 0x02, 0x03}, {}, 0, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The filler EE shows which pixels were written. Clear pixels must be stored as zeros too, not
    // skipped.
    bytes out(static_cast<std::size_t>(r.p), 0xEE);
    // Exactly sized buffers: a read or write beyond them is caught.
    const bytes in = r.stream;
    const unpack_result got = unpack_pixels(in.data(), static_cast<std::int32_t>(in.size()), out.data(), r.p);
    EXPECT_EQ(got.pixels, static_cast<std::int32_t>(r.pixels.size()));
    EXPECT_EQ(got.bytes, r.bytes_taken);
    EXPECT_EQ(got.passes_end, r.passes_end);
    bytes expected = r.pixels;
    expected.resize(out.size(), 0xEE);
    EXPECT_EQ(out, expected);
  }
}

TEST(SpriteCatalogue, SizesFollowThePixelCountsAndStripsAre320Wide) {
  for (int n = 0; n < 40; ++n) {
    const catalogue_entry& e = sprite_catalogue[n];
    SCOPED_TRACE(e.file);
    // The nominal size is the header, one byte per pixel and an eighth more: 64 pixels give 32 +
    // 64 + 8 = 104, the size passed for bullet4.spr below.
    EXPECT_EQ(e.size, 32 + e.pixels + e.pixels / 8);
    EXPECT_NE(std::strstr(e.file, ".spr"), nullptr);
  }
  EXPECT_STREQ(sprite_catalogue[0].file, "play0.spr");
  EXPECT_STREQ(sprite_catalogue[39].file, "bonus.spr");
  EXPECT_EQ(sprite_catalogue[23].pixels, 320 * 12);
  EXPECT_EQ(sprite_catalogue[24].pixels, 320 * 20);
  EXPECT_EQ(sprite_catalogue[25].pixels, 320 * 40);
}

TEST_F(SpriteFiles, PackedSpriteIsUnpackedInPlaceAndHeaderKeptAsRead) {
  // 8 x 8 = 64 pixels: 60 clear, then 1 2 3 4; the trailing 00 would be a
  // broken token if it were read.
  const bytes file = sprite_file(8, 8, 1, {0x3C, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00});
  write_file("bullet4.spr", file);
  set_pattern(14, "bullet4.spr", 104);
  ASSERT_NE(pattern[14], nullptr);
  // The header is compared byte for byte, so the head entry must keep the layout of the file's 32
  // bytes, including the fields that are not used.
  EXPECT_EQ(std::memcmp(&head[14], file.data(), 32), 0);
  EXPECT_EQ(head[14].sx, 8);
  EXPECT_EQ(head[14].sy, 8);
  bytes expected(64, 0);
  expected[60] = 1;
  expected[61] = 2;
  expected[62] = 3;
  expected[63] = 4;
  EXPECT_EQ(bytes(pattern[14], pattern[14] + 64), expected);

  release_patterns();
  release_patterns();  // harmless a second time
  EXPECT_EQ(pattern[14], nullptr);
  EXPECT_EQ(head[14].sx, 0);
}

// Only code 1 means packed; with any other value, negative ones included, the data is taken as
// plain pixels. The size of 1 passed here would fit no packed sprite, and the load still succeeds.
TEST_F(SpriteFiles, AnyCodeButOneIsUnpackedAndSizeThenHasNoEffect) {
  bytes pixels(64);
  for (int i = 0; i < 64; ++i) pixels[i] = static_cast<std::uint8_t>(i);
  bytes data = pixels;
  data.push_back(0xAA);  // beyond the 64 pixel bytes: never read
  for (const std::int8_t code : {std::int8_t{0}, std::int8_t{2}, std::int8_t{-1}}) {
    SCOPED_TRACE(code);
    write_file("cap1.spr", sprite_file(16, 4, code, data));
    // Slot 28 is loaded again on each pass with no release between, so loading must also work on a
    // slot already in use.
    set_pattern(28, "cap1.spr", 1);
    ASSERT_NE(pattern[28], nullptr);
    EXPECT_EQ(head[28].code, code);
    EXPECT_EQ(head[28].sx, 16);
    EXPECT_EQ(bytes(pattern[28], pattern[28] + 64), pixels);
  }
}

TEST_F(SpriteFiles, EveryKindOfBadFileEndsTheProgramWithOneLine) {
  struct row {
    const char* what;
    std::int16_t num;
    // Only the last row sets it, to 105, one more than the 104 that belong to 64 pixels.
    std::int16_t size;  // 0: the catalogue's
    bool folder;        // the name is a folder
    bool missing;
    bytes file;
    std::string line;
  };
  // Each row is built to reach one particular message. 256 x 128 is 32768, just one pixel too
  // many, and is refused even without pixel data. 160 x 24 has the right 3840 pixels, so only its
  // width is wrong. The stream 28 00 05 01 02 gives 40 clear pixels and then a literal of 5 with
  // only 2 bytes present; 3C 05 reaches 60 and would go on to 65. The single token 40 fills all 64
  // pixels, leaving the nominal size as the only mismatch.
  const row rows[] = {
      {"missing", 3, 0, false, true, {}, "play3.spr: file is missing\n"},
      {"a folder", 3, 0, true, false, {}, "play3.spr: not a regular file\n"},
      {"short header", 3, 0, false, false, bytes(10, 1),
       "play3.spr: file holds 10 bytes, shorter than the 32-byte sprite header\n"},
      {"zero width", 3, 0, false, false, sprite_file(0, 480, 0, bytes(480)),
       "play3.spr: header says 0 x 480 pixels, width and height must be at least 1\n"},
      {"negative height", 3, 0, false, false, sprite_file(30, -16, 0, bytes(480)),
       "play3.spr: header says 30 x -16 pixels, width and height must be at least 1\n"},
      {"pixel count beyond 16 bits", 3, 0, false, false, sprite_file(256, 128, 0, {}),
       "play3.spr: header says 256 x 128 pixels, more than the 32767 a sprite can hold\n"},
      {"not the catalogue's pixel count", 1, 0, false, false, sprite_file(30, 16, 0, bytes(480)),
       "play1.spr: header says 30 x 16 = 480 pixels, sprite 1 must have 512\n"},
      {"strip not 320 wide", 23, 0, false, false, sprite_file(160, 24, 0, bytes(3840)),
       "back1.spr: header says 160 x 24 pixels, a background strip must be 320 wide\n"},
      {"unpacked data short", 3, 0, false, false, sprite_file(30, 16, 0, bytes(212, 5)),
       "play3.spr: header says 30 x 16 pixels, file holds 212 bytes of pixel data\n"},
      {"packed stream short", 14, 0, false, false, sprite_file(8, 8, 1, {0x28, 0x00, 0x05, 0x01, 0x02}),
       "bullet4.spr: packed pixel data ends after 5 bytes with 40 of 64 pixels\n"},
      {"packed run passes the last pixel", 14, 0, false, false, sprite_file(8, 8, 1, {0x3C, 0x05}),
       "bullet4.spr: packed pixel data passes pixel 64 (token at byte 1)\n"},
      {"nominal size does not give P", 14, 105, false, false, sprite_file(8, 8, 1, {0x40}),
       "bullet4.spr: packed sprite of 8 x 8 pixels does not fit its nominal size of 105 bytes\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const char* name = sprite_catalogue[r.num].file;
    // Several rows share a file name, and one of them leaves a folder under it, which remove_all
    // clears as well as a file.
    fs::remove_all(name);
    if (r.folder) {
      fs::create_directory(name);
    } else if (!r.missing) {
      write_file(name, r.file);
    }
    const std::int16_t size = r.size != 0 ? r.size : sprite_catalogue[r.num].size;
    EXPECT_EQ(bad_file_line([&] { set_pattern(r.num, name, size); }), r.line);
    // Nothing half-loaded is left behind.
    EXPECT_EQ(pattern[r.num], nullptr);
    // A header that was read before the fault was found must be cleared again, not just the pixel
    // pointer.
    EXPECT_EQ(head[r.num].sx, 0);
  }
}

TEST_F(SpriteFiles, MakePatternLoadsAllFortySpritesInOrderThenTheFont) {
  for (int n = 0; n < 40; ++n) {
    const std::int16_t p = sprite_catalogue[n].pixels;
    const std::int16_t sx = (n >= 23 && n <= 25) ? 320 : 16;
    // Each file is filled with its own number plus one, so a sprite loaded into the wrong slot
    // shows at once, and no fill equals the 0 of a clear pixel.
    bytes px(static_cast<std::size_t>(p), static_cast<std::uint8_t>(n + 1));
    write_file(sprite_catalogue[n].file, sprite_file(sx, static_cast<std::int16_t>(p / sx), 0, px));
  }
  bytes font(352);
  // Multiples of 7, cut to 8 bits, repeat only after 256 bytes, so a shifted or partly copied font
  // does not match.
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<std::uint8_t>(i * 7);
  write_file("eng.fnt", font);

  make_pattern();
  for (int n = 0; n < 40; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(pattern[n], nullptr);
    EXPECT_EQ(head[n].sx * head[n].sy, sprite_catalogue[n].pixels);
    EXPECT_EQ(pattern[n][0], n + 1);
    EXPECT_EQ(pattern[n][sprite_catalogue[n].pixels - 1], n + 1);
  }
  // The tables have slots beyond the 40 catalogue entries; make_pattern must leave these empty.
  for (int n = 40; n < 50; ++n) {
    EXPECT_EQ(pattern[n], nullptr);
    EXPECT_EQ(head[n].sx, 0);
  }
  EXPECT_EQ(std::memcmp(EF, font.data(), 352), 0);

  // A missing file in the middle is named; what was loaded before it is
  // released at the end of the run.
  release_patterns();
  // The slots were emptied just before, so a filled slot 16 and an empty 17 show that loading runs
  // in ascending order and stops at the missing file.
  fs::remove("boom1.spr");
  EXPECT_EQ(bad_file_line([] { make_pattern(); }), "boom1.spr: file is missing\n");
  EXPECT_NE(pattern[16], nullptr);
  EXPECT_EQ(pattern[17], nullptr);
}

}  // namespace
