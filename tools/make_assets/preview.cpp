// SPDX-License-Identifier: MIT
// PNG previews of the art, for looking at it as a player would.
#include <algorithm>
#include <filesystem>

#include "art.h"
#include "game/screen_layout.h"
#include "graphics/strips.h"

#ifdef MAKE_ASSETS_PNG
#include <png.h>

#include <cstdio>
#endif

namespace art {

#ifdef MAKE_ASSETS_PNG

// Draws the built art into indexed images, both contact sheets and mock-up screens, and saves them
// as PNG files. Control starts in write_previews, which calls one builder per file and hands each
// result to write_png. The builders only read the built art and compose with get, put, blit and
// font_text, so pixels stay palette indices until write_png looks up their RGB values. Without
// MAKE_ASSETS_PNG, preview_available returns false and write_png throws, so ask the first before
// starting on the second.
bool preview_available() { return true; }

// Enlarges by whole pixels: output pixel (x, y) takes source pixel (x / scale, y / scale), so at
// scale 3 output columns 0 to 2 all show source column 0. The scale must be at least 1.
void write_png(const std::string& path, const image& im, const palette& pal, int scale) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw art_error(path + ": cannot be written");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, which then returns nonzero. Failures
  // in the png_ calls further down therefore also end in this branch, which frees the structs,
  // closes the file and throws. A partly written file stays on disk.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw art_error(path + ": libpng failed to write it");
  }
  png_init_io(png, f);
  auto w = static_cast<png_uint_32>(im.w * scale), h = static_cast<png_uint_32>(im.h * scale);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One output row of RGB triples, refilled for each y; pixel x occupies bytes 3x to 3x + 2.
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < im.h * scale; ++y) {
    for (int x = 0; x < im.w * scale; ++x) {
      const auto& c = pal.rgb[get(im, x / scale, y / scale)];
      for (std::size_t k = 0; k < 3; ++k) row[static_cast<std::size_t>(x) * 3 + k] = c[k];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

#else

bool preview_available() { return false; }

// Same signature as the libpng variant, so write_previews compiles unchanged in both builds.
void write_png(const std::string& path, const image&, const palette&, int) {
  throw art_error(path + ": this make_assets was built without libpng, so it writes no previews");
}

#endif

namespace {

namespace fs = std::filesystem;
using namespace skylance;

constexpr std::uint8_t kSheetBack = 2;
constexpr std::uint8_t kLabel = 7;

// The sprite number is the index into b.sprites and is not range-checked here.
const image& sprite_of(const built& b, int n) { return b.sprites[static_cast<std::size_t>(n)]; }

// Every sprite but the strips, 3x, each with its number above it.
image sprite_sheet(const built& b) {
  constexpr int scale = 3;
  constexpr int width = 940;
  struct place {
    int n, x, y;
  };
  std::vector<place> places;
  int x = 4;
  // Labels are drawn 10 pixels above their sprite, so the first row starts at 12 to keep them on
  // the sheet.
  int y = 12;
  int row_h = 0;
  for (int n = 0; n < kSpriteCount; ++n) {
    if (is_strip(n)) continue;
    const image& s = sprite_of(b, n);
    const int w = s.w * scale + 8;
    // A sprite 16 wide takes 16 * 3 + 8 = 56 pixels. Starting at x = 4, sixteen of them end at
    // 900; the next would reach 956, past 940, and opens a new row below the tallest sprite of
    // this one.
    if (x + w > width) {
      x = 4;
      y += row_h + 14;
      row_h = 0;
    }
    places.push_back({n, x, y});
    // At least 24 pixels per cell, so that the number above a narrow sprite has room before the
    // next label.
    x += std::max(w, 24);
    row_h = std::max(row_h, s.h * scale);
  }
  image sheet = make_image(width, y + row_h + 6, kSheetBack);
  for (const place& at : places) {
    const image& s = sprite_of(b, at.n);
    font_text(sheet, b.font, at.x + 4, at.y - 10, std::to_string(at.n), kLabel);
    for (int j = 0; j < s.h * scale; ++j)
      for (int i = 0; i < s.w * scale; ++i) {
        const std::uint8_t c = get(s, i / scale, j / scale);
        // Index 0 is what blit skips as transparent. Here it is drawn as index 1 instead, which
        // differs from the sheet's background index 2 and so marks the sprite's full rectangle.
        put(sheet, at.x + i, at.y + j, c ? c : std::uint8_t{1});
      }
  }
  return sheet;
}

// The strips twice side by side, to see the wrap.
image strip_sheet(const built& b) {
  // Strips are stacked by their own heights from y = 0. Rows that fall below this fixed height are
  // dropped by put, so taller strips need a taller sheet.
  image sheet = make_image(2 * kStripWidth, 72 + 4, kSheetBack);
  int y = 0;
  for (int n = kFirstStrip; n < kFirstStrip + kStripCount; ++n) {
    blit(sheet, sprite_of(b, n), 0, y);
    blit(sheet, sprite_of(b, n), kStripWidth, y);
    y += sprite_of(b, n).h;
  }
  return sheet;
}

// The 44 glyphs and two sample lines.
image font_sheet(const built& b) {
  // Eight columns per glyph plus a margin of 8 at each side: 44 glyphs give 368.
  image sheet = make_image(8 * kGlyphCount + 16, 40, 1);
  for (int g = 0; g < kGlyphCount; ++g)
    for (int r = 0; r < 8; ++r)
      for (int k = 0; k < 8; ++k)
        if (b.font[static_cast<std::size_t>(g * 8 + r)] & (0x80 >> k)) put(sheet, 8 + g * 8 + k, 4 + r, 7);
  font_text(sheet, b.font, 12, 16, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.", 6);
  font_text(sheet, b.font, 12, 28, "0123456789 =-/ SCORE 1234567", 9);
  return sheet;
}

// A mock-up of one frame of play, drawn in the game's order: the picture,
// the strips, the heads-up display, then the objects.
struct mock_frame {
  const built& b;
  image im;

  // The picture is copied, so drawing leaves the built art unchanged. The art itself is held by
  // reference and must outlive the frame.
  explicit mock_frame(const built& art) : b(art), im(art.picture) {}

  // The strips rotated left by the given columns each.
  void strips(int shift0, int shift1, int shift2) {
    const int shifts[kStripCount] = {shift0, shift1, shift2};
    for (int i = 0; i < kStripCount; ++i) {
      const image& s = sprite_of(b, kFirstStrip + i);
      image rotated = s;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) put(rotated, x, y, get(s, (x + shifts[i]) % s.w, y));
      blit(im, rotated, 0, strip_row(i, s.h));
    }
  }

  // The default of -1 rows draws the whole sprite; a count of 0 or more limits it to that many top
  // rows.
  void sprite(int n, int x, int y, int rows = -1) { blit(im, sprite_of(b, n), x, y, rows); }

  // The heads-up display as the game draws it, its sprites without their last row.
  void heads_up(int spare_lives, int energy, const char* score) {
    auto without_last_row = [&](int n, int x, int y) { sprite(n, x, y, sprite_of(b, n).h - 1); };
    for (int i = 0; i < spare_lives; ++i)
      without_last_row(kSpareLife, kSpareLifeX + kSpareLifeStep * i, kSpareLifeY);
    // The track goes down before the energy cells, so a cell covers it wherever the two overlap.
    without_last_row(kEnergyTrack, kEnergyTrackX, kEnergyTrackY);
    font_text(im, b.font, kScoreX, kScoreY, score, kScoreColor);
    for (int i = 0; i < energy; ++i)
      without_last_row(kEnergyCell, kEnergyCellX + kEnergyCellStep * i, kEnergyCellY);
  }

  struct placed {
    int n, x, y;
  };
  // List order is drawing order: where two sprites overlap, the later entry ends up on top.
  void sprites(std::initializer_list<placed> list) {
    for (const placed& p : list) sprite(p.n, p.x, p.y);
  }
};

image play_frame(const built& b) {
  mock_frame f(b);
  f.strips(50, 100, 200);
  f.heads_up(2, 6, "12340");
  // Shots are placed from the craft's right edge, so they keep their distance if its sprite
  // changes width. A craft 32 wide ends at 72 and puts the shots at 92 and 132.
  const int craft_right = 40 + sprite_of(b, kPlayerSprite).w;
  f.sprites(
      {{kPlayerSprite, 40, 90}, {kPlayerShot2, craft_right + 20, 96}, {kPlayerShot2, craft_right + 60, 96}});
  f.sprites({{1, 250, 40},  {11, 230, 46},  {2, 180, 150},  {3, 280, 120},  {5, 150, 60},
             {8, 270, 165}, {15, 262, 165}, {9, 200, 100},  {4, 120, 135},  {6, 95, 150},
             {7, 300, 78},  {12, 140, 157}, {14, 230, 180}, {13, 110, 70},  {18, 160, 20},
             {26, 70, 125}, {27, 88, 128},  {28, 140, 100}, {29, 160, 102}, {30, 182, 97}});
  return f.im;
}

image boss_frame(const built& b) {
  mock_frame f(b);
  // Strips and display go before the sprites, because each call paints over what is already in the
  // frame.
  f.strips(120, 40, 10);
  f.heads_up(1, 8, "5230");
  const int craft_right = 60 + sprite_of(b, kPlayerSprite).w;
  f.sprites({{kPlayerSprite, 60, 110},
             {kPlayerShot4, craft_right + 10, 115},
             {kKingSprite, 230, 70},
             {kKingShot, 210, 65},
             {kKingRareShot, 150, 90},
             {kKingShot, 120, 62},
             {20, 180, 140},
             {17, 60, 40},
             {19, 110, 30}});
  return f.im;
}

// Every explosion frame in a row, over the backdrop.
image booms_frame(const built& b) {
  mock_frame f(b);
  // Zero shifts leave the strips unrotated.
  f.strips(0, 0, 0);
  f.sprites({{35, 20, 60},
             {36, 90, 60},
             {37, 160, 60},
             {38, 230, 62},
             {17, 20, 10},
             {18, 60, 10},
             {19, 100, 10},
             {20, 140, 10},
             {34, 180, 18},
             {16, 200, 14}});
  return f.im;
}

image game_over_screen(const built& b) {
  image screen = make_image(platform::kScreenWidth, platform::kScreenHeight, 1);
  for (const game_over_line& l : kGameOverLines) font_text(screen, b.font, l.x, l.y, l.text, l.color);
  return screen;
}

// The 256 colours, 16 a row.
image palette_sheet() {
  image sheet = make_image(16, 16);
  // Index i lands in column i % 16 and row i / 16, so colour 37 is at column 5, row 2.
  for (int i = 0; i < 256; ++i) put(sheet, i % 16, i / 16, static_cast<std::uint8_t>(i));
  return sheet;
}

}  // namespace

// Stops at the first failure, since write_png throws; files saved before that remain. The
// directory and its missing parents are created first because fopen would not create them.
void write_previews(const built& b, const std::string& dir) {
  fs::create_directories(dir);
  auto write = [&](const char* name, const image& im, int scale) {
    write_png((fs::path(dir) / name).string(), im, b.pal, scale);
  };
  write("sprites.png", sprite_sheet(b), 1);
  write("strips.png", strip_sheet(b), 2);
  write("font.png", font_sheet(b), 3);
  write("picture.png", b.picture, 2);
  write("play.png", play_frame(b), 2);
  write("boss.png", boss_frame(b), 2);
  write("booms.png", booms_frame(b), 2);
  write("gameover.png", game_over_screen(b), 2);
  // One pixel per colour, enlarged 12 times to 192 by 192.
  write("palette.png", palette_sheet(), 12);
}

}  // namespace art
