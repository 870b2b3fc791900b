// SPDX-License-Identifier: MIT
// platform/common, the platform parts the window build and the web page
// share: the key table (scancodes), the letterbox arithmetic and the sharp
// scaler, the palette's colours (palette_table), the frame pacer, the
// settings text and the gamepad's keys (pad_keys). The beeper, the last of
// them, has test_beeper.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/utf8_path.h"
#include "data_fixture.h"
#include "platform/common/controls_page.h"
#include "platform/common/frame_pacer.h"
#include "platform/common/letterbox.h"
#include "platform/common/os.h"
#include "platform/common/pad_keys.h"
#include "platform/common/palette_table.h"
#include "platform/common/scancodes.h"
#include "platform/common/settings_text.h"
#include "platform/common/sharp_scaler.h"
#include "platform/common/window_place.h"

namespace {

using platform::keys::key_bytes;
using platform::keys::KeyBytes;

std::vector<int> make_of(const KeyBytes& k) { return {k.make, k.make + k.make_length}; }
std::vector<int> release_of(const KeyBytes& k) { return {k.release, k.release + k.release_length}; }

// USB key position numbers (as SDL's scancodes number them).
struct KeyCase {
  const char* name;
  int usb;
  std::vector<int> make;
};

TEST(KeyTable, RepresentativeKeysSendTheirSetOneBytes) {
  const std::vector<KeyCase> cases = {
      {"Escape", 41, {0x01}},
      {"1", 30, {0x02}},
      {"0", 39, {0x0B}},
      {"Backspace", 42, {0x0E}},
      {"Tab", 43, {0x0F}},
      {"Q", 20, {0x10}},
      {"A", 4, {0x1E}},
      {"S", 22, {0x1F}},
      {"N", 17, {0x31}},
      {"M", 16, {0x32}},
      {"Z", 29, {0x2C}},
      {"Enter", 40, {0x1C}},
      {"Space", 44, {0x39}},
      {"left Shift", 225, {0x2A}},
      {"right Shift", 229, {0x36}},
      {"left Ctrl", 224, {0x1D}},
      {"left Alt", 226, {0x38}},
      {"Caps Lock", 57, {0x3A}},
      {"grave", 53, {0x29}},
      {"slash", 56, {0x35}},
      {"ISO extra key", 100, {0x56}},
      {"F1", 58, {0x3B}},
      {"F10", 67, {0x44}},
      {"F11", 68, {0x57}},
      {"F12", 69, {0x58}},
      {"Num Lock", 83, {0x45}},
      {"Scroll Lock", 71, {0x46}},
      {"keypad 8", 96, {0x48}},
      {"keypad 4", 92, {0x4B}},
      {"keypad 0", 98, {0x52}},
      {"keypad .", 99, {0x53}},
      {"keypad *", 85, {0x37}},
      {"keypad -", 86, {0x4A}},
      {"keypad +", 87, {0x4E}},
      {"Up", 82, {0xE0, 0x48}},
      {"Left", 80, {0xE0, 0x4B}},
      {"Right", 79, {0xE0, 0x4D}},
      {"Down", 81, {0xE0, 0x50}},
      {"Insert", 73, {0xE0, 0x52}},
      {"Delete", 76, {0xE0, 0x53}},
      {"Home", 74, {0xE0, 0x47}},
      {"End", 77, {0xE0, 0x4F}},
      {"Page Up", 75, {0xE0, 0x49}},
      {"Page Down", 78, {0xE0, 0x51}},
      {"keypad Enter", 88, {0xE0, 0x1C}},
      {"keypad /", 84, {0xE0, 0x35}},
      {"right Ctrl", 228, {0xE0, 0x1D}},
      {"right Alt", 230, {0xE0, 0x38}},
      {"left Windows", 227, {0xE0, 0x5B}},
      {"right Windows", 231, {0xE0, 0x5C}},
      {"Menu", 101, {0xE0, 0x5D}},
  };
  for (const KeyCase& c : cases) {
    const KeyBytes k = key_bytes(c.usb);
    EXPECT_EQ(make_of(k), c.make) << c.name;
    // The release is the make code + 80h, after the same E0 prefix.
    std::vector<int> release = c.make;
    release.back() |= 0x80;
    EXPECT_EQ(release_of(k), release) << c.name;
  }
}

TEST(KeyTable, PrintScreenAndPauseSendTheirLongSequences) {
  const KeyBytes print = key_bytes(70);
  EXPECT_EQ(make_of(print), (std::vector<int>{0xE0, 0x2A, 0xE0, 0x37}));
  EXPECT_EQ(release_of(print), (std::vector<int>{0xE0, 0xB7, 0xE0, 0xAA}));
  const KeyBytes pause = key_bytes(72);
  EXPECT_EQ(make_of(pause), (std::vector<int>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_EQ(pause.release_length, 0) << "Pause sends nothing when released";
}

TEST(KeyTable, EveryKeyIsDistinctAndTheBoardIsComplete) {
  // Every position of a 105-key board: A..Z, the digit row up to the
  // arrows and Num Lock (4..83), the keypad (84..99), the ISO extra key,
  // Menu, and the eight modifiers.
  std::vector<int> board;
  for (int usb = 4; usb <= 101; ++usb) board.push_back(usb);
  for (int usb = 224; usb <= 231; ++usb) board.push_back(usb);

  std::map<std::vector<int>, int> owner;
  for (int usb : board) {
    const KeyBytes k = key_bytes(usb);
    ASSERT_GT(k.make_length, 0) << "key " << usb << " sends nothing";
    if (k.make_length <= 2) {  // all but Print Screen and Pause, checked above
      EXPECT_LT(k.make[k.make_length - 1], 0x80) << "key " << usb;
      ASSERT_GT(k.release_length, 0) << "key " << usb;
      EXPECT_EQ(k.release[k.release_length - 1], k.make[k.make_length - 1] | 0x80) << "key " << usb;
    }
    if (usb == platform::keys::kUsbNonUsHash) {
      // The ISO board's # key sits where the US board's \ is: one key.
      EXPECT_EQ(make_of(k), make_of(key_bytes(platform::keys::kUsbBackslash)));
      continue;
    }
    const auto [it, fresh] = owner.emplace(make_of(k), usb);
    EXPECT_TRUE(fresh) << "keys " << it->second << " and " << usb << " send the same bytes";
  }
  // Positions the board does not have send nothing.
  for (int usb : {0, 1, 2, 3, 102, 200, 232, 511, 512, -1, 100000}) {
    EXPECT_EQ(key_bytes(usb).make_length, 0) << usb;
    EXPECT_EQ(key_bytes(usb).release_length, 0) << usb;
  }
}

// ---- letterbox ----------------------------------------------------------------

struct WindowCase {
  int w, h;
  platform::letterbox::Rect shown;
  int factor_x, factor_y;
};

TEST(Letterbox, FitsTheFrameAtFourThirdsWithBlackBars) {
  const std::vector<WindowCase> cases = {
      {960, 720, {0, 0, 960, 720}, 3, 4},        // the window's first size
      {320, 240, {0, 0, 320, 240}, 1, 2},        // the smallest
      {1920, 1080, {240, 0, 1440, 1080}, 5, 6},  // a wide screen: bars left and right
      {800, 900, {0, 150, 800, 600}, 3, 3},      // a tall window: bars above and below
      {1001, 751, {0, 0, 1001, 751}, 4, 4},      // odd sizes: 751 * 4 / 3 = 1001.3
      {1003, 751, {1, 0, 1001, 751}, 4, 4},
      {1921, 1081, {240, 0, 1441, 1081}, 5, 6},   // 1081 * 4 / 3 = 1441.3
      {3840, 2160, {480, 0, 2880, 2160}, 9, 11},  // a high-DPI screen in real pixels
      {1920, 1440, {0, 0, 1920, 1440}, 6, 8},     // a 960x720 window at 2x pixel density
      {2560, 1600, {213, 0, 2133, 1600}, 7, 8},
  };
  for (const WindowCase& c : cases) {
    const auto l = platform::letterbox::layout_for(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    // Shape: 4:3 to within rounding, and as large as the window allows.
    EXPECT_LE(std::abs(l.shown.w * 3 - l.shown.h * 4), 3);
    EXPECT_TRUE(l.shown.w == c.w || l.shown.h == c.h);
    // Centred, inside the window; the bars on both sides differ by at most a pixel.
    EXPECT_GE(l.shown.x, 0);
    EXPECT_GE(l.shown.y, 0);
    const int right_bar = c.w - l.shown.x - l.shown.w;
    const int bottom_bar = c.h - l.shown.y - l.shown.h;
    EXPECT_GE(right_bar, 0);
    EXPECT_GE(bottom_bar, 0);
    EXPECT_LE(std::abs(right_bar - l.shown.x), 1);
    EXPECT_LE(std::abs(bottom_bar - l.shown.y), 1);
    EXPECT_EQ(l.shown.x, c.shown.x);
    EXPECT_EQ(l.shown.w, c.shown.w);
    EXPECT_EQ(l.shown.h, c.shown.h);
    // Whole factors: the smallest enlargement at or above the shown size.
    EXPECT_EQ(l.factor_x, c.factor_x);
    EXPECT_EQ(l.factor_y, c.factor_y);
    EXPECT_EQ(l.target_w, 320 * l.factor_x);
    EXPECT_EQ(l.target_h, 200 * l.factor_y);
    EXPECT_GE(l.target_w, l.shown.w);
    EXPECT_GE(l.target_h, l.shown.h);
    EXPECT_LT(320 * (l.factor_x - 1), l.shown.w);
    EXPECT_LT(200 * (l.factor_y - 1), l.shown.h);
  }
}

TEST(Letterbox, EmptyWindowsAndTextureLimits) {
  EXPECT_EQ(platform::letterbox::layout_for(0, 0).shown.w, 0);
  EXPECT_EQ(platform::letterbox::layout_for(1024, 0).shown.h, 0);
  EXPECT_EQ(platform::letterbox::layout_for(-5, 100).shown.w, 0);
  // A renderer whose textures may be at most 2048 wide: the enlargement stays within it.
  const auto l = platform::letterbox::layout_for(7680, 4320, 2048, 2048);
  EXPECT_EQ(l.factor_x, 6);
  EXPECT_EQ(l.factor_y, 10);
  EXPECT_EQ(l.shown.h, 4320);
  // A tiny window still gets a whole picture.
  const auto tiny = platform::letterbox::layout_for(3, 2);
  EXPECT_GE(tiny.shown.w, 1);
  EXPECT_GE(tiny.shown.h, 1);
  EXPECT_EQ(tiny.factor_x, 1);
  EXPECT_EQ(tiny.factor_y, 1);
}

TEST(Letterbox, WindowLeftFullscreenGetsTheRightShape) {
  struct Case {
    int w, h, want_w, want_h;
  };
  for (const Case& c : std::vector<Case>{
           {960, 720, 960, 720}, {1500, 720, 960, 720}, {640, 1000, 640, 480}, {100, 50, 320, 240}}) {
    int w = c.w;
    int h = c.h;
    platform::letterbox::window_size_for(w, h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, BarsCoverExactlyWhatThePictureDoesNot) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{
           {960, 720}, {1920, 1080}, {800, 900}, {1003, 751}, {3, 2}, {333, 1000}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const auto l = platform::letterbox::layout_for(w, h);
    platform::letterbox::Rect bars[4];
    const int n = platform::letterbox::bars_for(l, w, h, bars);
    std::vector<int> cover(static_cast<std::size_t>(w * h), 0);
    auto paint = [&](const platform::letterbox::Rect& r, int by) {
      ASSERT_GT(r.w, 0);
      ASSERT_GT(r.h, 0);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, w);
      ASSERT_LE(r.y + r.h, h);
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) cover[static_cast<std::size_t>(y * w + x)] += by;
    };
    for (int i = 0; i < n; ++i) paint(bars[i], 1);
    paint(l.shown, 100);
    for (int v : cover) ASSERT_TRUE(v == 1 || v == 100) << "a pixel covered " << v;
  }
  platform::letterbox::Rect bars[4];
  EXPECT_EQ(platform::letterbox::bars_for(platform::letterbox::layout_for(960, 720), 960, 720, bars), 0);
  EXPECT_EQ(platform::letterbox::bars_for(platform::letterbox::layout_for(0, 0), 0, 0, bars), 0);
}

// ---- sharp scaling ------------------------------------------------------------

using platform::sharp::Tap;

// How the shown pixels of one axis fall on the frame's pixels: for each
// frame pixel, how many output pixels show it alone, and the weights of
// the blended output pixels between it and the next.
struct AxisCover {
  std::vector<int> pure;
  std::vector<std::vector<int>> blends;
};

AxisCover cover_of(const std::vector<Tap>& taps, int frame) {
  AxisCover c{std::vector<int>(static_cast<std::size_t>(frame)),
              std::vector<std::vector<int>>(static_cast<std::size_t>(frame))};
  for (const Tap& t : taps) {
    if (t.weight == 0) {
      ++c.pure[static_cast<std::size_t>(t.index)];
    } else {
      c.blends[static_cast<std::size_t>(t.index)].push_back(t.weight);
    }
  }
  return c;
}

TEST(SharpScaler, EveryFramePixelGetsAnEvenBlockAndAtMostOneBlendAtEachEdge) {
  struct Case {
    int frame, shown;
  };
  // Widths and heights of pictures the window shows (see the letterbox cases).
  for (const Case& c : std::vector<Case>{{320, 960},
                                         {320, 1001},
                                         {320, 1441},
                                         {320, 2133},
                                         {320, 2880},
                                         {320, 320},
                                         {320, 333},
                                         {200, 720},
                                         {200, 751},
                                         {200, 1081},
                                         {200, 240},
                                         {200, 600},
                                         {200, 2160},
                                         {200, 1600},
                                         {320, 7680}}) {
    SCOPED_TRACE(testing::Message() << c.frame << " -> " << c.shown);
    const int factor = (c.shown + c.frame - 1) / c.frame;
    const std::vector<Tap> taps = platform::sharp::axis_taps(c.frame, factor, c.shown);
    ASSERT_EQ(static_cast<int>(taps.size()), c.shown);
    // In order, each one within the frame, a blend only with a following pixel.
    for (std::size_t x = 0; x < taps.size(); ++x) {
      ASSERT_GE(taps[x].index, 0);
      ASSERT_GE(taps[x].weight, 0);
      ASSERT_LT(taps[x].weight, 256);
      ASSERT_LT(taps[x].index + (taps[x].weight > 0 ? 1 : 0), c.frame);
      if (x > 0) {
        ASSERT_GE(taps[x].index, taps[x - 1].index);
      }
    }
    const AxisCover cover = cover_of(taps, c.frame);
    const double ideal = static_cast<double>(c.shown) / c.frame;
    int least = c.shown;
    int most = 0;
    for (int i = 0; i < c.frame; ++i) {
      SCOPED_TRACE(testing::Message() << "frame pixel " << i);
      EXPECT_LE(cover.blends[static_cast<std::size_t>(i)].size(), 1u);
      const int pure = cover.pure[static_cast<std::size_t>(i)];
      least = std::min(least, pure);
      most = std::max(most, pure);
      // Its share of the picture: its pure pixels plus its parts of the blends.
      double share = pure;
      for (int w : cover.blends[static_cast<std::size_t>(i)]) share += (256 - w) / 256.0;
      if (i > 0)
        for (int w : cover.blends[static_cast<std::size_t>(i - 1)]) share += w / 256.0;
      EXPECT_NEAR(share, ideal, 1.0);
    }
    // The blocks differ by at most one output pixel; from twice the frame's
    // size on, every pixel of the frame shows somewhere unmixed.
    EXPECT_LE(most - least, 1);
    if (c.shown >= 2 * c.frame) {
      EXPECT_GE(least, 1);
    }
    // A whole multiple needs no blending at all.
    if (c.shown % c.frame == 0) {
      for (const Tap& t : taps) EXPECT_EQ(t.weight, 0);
      EXPECT_EQ(least, c.shown / c.frame);
      EXPECT_EQ(most, c.shown / c.frame);
    }
  }
}

TEST(SharpScaler, BlendsTwoPaletteColoursPerComponent) {
  using platform::sharp::blend;
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 0), 0xFF000000u);
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 256), 0xFFFFFFFFu);
  EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF808080u);
  EXPECT_EQ(blend(0xFFFF0000u, 0xFF0000FFu, 64), 0xFFBF0040u) << "red and blue do not leak into each other";
  EXPECT_EQ(blend(0xFF00FF00u, 0xFF000000u, 192), 0xFF004000u);
  EXPECT_EQ(blend(0xFF102030u, 0xFF102030u, 77), 0xFF102030u) << "a colour with itself stays";
}

TEST(SharpScaler, FrameComesOutAsBlocksOfPaletteColours) {
  // A frame whose every pixel has its own colour: column x of row y is
  // palette index (x + 7 * y) % 256, colour i = i * 0x010101.
  std::vector<std::uint8_t> frame(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      frame[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>((x + 7 * y) % 256);
  std::uint32_t colours[256];
  for (std::uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | i * 0x010101u;
  auto frame_colour = [&](int x, int y) { return colours[frame[static_cast<std::size_t>(y * 320 + x)]]; };

  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{960, 720}, {1001, 751}, {640, 480}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const auto l = platform::letterbox::layout_for(w, h);
    platform::sharp::Scaler s = platform::sharp::make_scaler(l);
    ASSERT_EQ(s.width, l.shown.w);
    ASSERT_EQ(s.height, l.shown.h);
    const int pitch_pixels = s.width + 3;  // rows of a texture may be padded
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch_pixels * s.height), 0x12345678u);
    platform::sharp::scale_frame(s, frame.data(), colours, out.data(), pitch_pixels * 4);
    for (int y = 0; y < s.height; ++y) {
      const Tap row = s.rows[static_cast<std::size_t>(y)];
      for (int x = 0; x < s.width; ++x) {
        const Tap col = s.columns[static_cast<std::size_t>(x)];
        const std::uint32_t got = out[static_cast<std::size_t>(y * pitch_pixels + x)];
        const auto wx = static_cast<std::uint32_t>(col.weight);
        const auto wy = static_cast<std::uint32_t>(row.weight);
        const int x1 = col.index + (wx > 0 ? 1 : 0);
        const int y1 = row.index + (wy > 0 ? 1 : 0);
        using platform::sharp::blend;
        const std::uint32_t want =
            blend(blend(frame_colour(col.index, row.index), frame_colour(x1, row.index), wx),
                  blend(frame_colour(col.index, y1), frame_colour(x1, y1), wx), wy);
        ASSERT_EQ(got, want) << "at " << x << "," << y;
        if (wx == 0 && wy == 0) {
          ASSERT_EQ(got, frame_colour(col.index, row.index));
        }
      }
      for (int x = s.width; x < pitch_pixels; ++x)
        ASSERT_EQ(out[static_cast<std::size_t>(y * pitch_pixels + x)], 0x12345678u)
            << "the row's padding is left alone";
    }
  }
  // 960x720: three output columns per frame column, exactly, and the first
  // rows are frame row 0 (720 / 200 = 3.6: rows of 3 and 4 with blends between).
  const auto l = platform::letterbox::layout_for(960, 720);
  platform::sharp::Scaler s = platform::sharp::make_scaler(l);
  std::vector<std::uint32_t> out(960 * 720);
  platform::sharp::scale_frame(s, frame.data(), colours, out.data(), 960 * 4);
  for (int x = 0; x < 960; ++x) EXPECT_EQ(out[static_cast<std::size_t>(x)], frame_colour(x / 3, 0)) << x;
}

// ---- palette ------------------------------------------------------------------

TEST(Palette, SixBitComponentsSpanTheWholeScale) {
  using platform::palette::expand_6bit;
  EXPECT_EQ(expand_6bit(0), 0);
  EXPECT_EQ(expand_6bit(63), 255);
  EXPECT_EQ(expand_6bit(32), 130);
  EXPECT_EQ(expand_6bit(1), 4);
  EXPECT_EQ(expand_6bit(0x40 | 63), 255) << "bits above the sixth are ignored";
  for (int v = 1; v < 64; ++v)
    EXPECT_GT(expand_6bit(static_cast<std::uint8_t>(v)), expand_6bit(static_cast<std::uint8_t>(v - 1)));
}

TEST(Palette, TableHoldsOpaqueColours) {
  std::uint8_t rgb[768] = {};
  rgb[3 * 1 + 0] = 63;  // entry 1: red
  rgb[3 * 2 + 1] = 32;  // entry 2: middle green
  rgb[3 * 255 + 0] = 63;
  rgb[3 * 255 + 1] = 63;
  rgb[3 * 255 + 2] = 63;
  std::uint32_t table[256];
  platform::palette::build_colour_table(rgb, table);
  EXPECT_EQ(table[0], 0xFF000000u);
  EXPECT_EQ(table[1], 0xFFFF0000u);
  EXPECT_EQ(table[2], 0xFF008200u);
  EXPECT_EQ(table[255], 0xFFFFFFFFu);
}

// ---- pacing -------------------------------------------------------------------

// The game's loop on a fake clock (microseconds): the update reads the keys
// the keyboard was served, spends `compute` on the frame, asks for its
// sound cues' waits (counted on the frame's clock, taking no time), and
// presents it.
class FakeWindow final : public platform::pacing::PresentSteps {
 public:
  std::int64_t clock = 0;
  std::int64_t oversleep = 0;               // how late each sleep wakes
  std::vector<std::int64_t> key_times;      // when keys are pressed, in order
  std::size_t keys_sent = 0;                // pressed and handed to the game
  std::vector<std::int64_t> shown;          // when each frame was put on the screen
  std::vector<std::int64_t> woke;           // when each sleep ended (the keyboard served)
  std::vector<std::size_t> keys_at_update;  // keys the game had at each update
  std::vector<std::int64_t> cue_times;      // the frame clock at each cue's wait

  std::int64_t now() override { return clock; }
  void show() override { shown.push_back(clock); }
  void sleep_until(std::int64_t deadline) override {
    if (deadline > clock) clock = deadline + oversleep;
  }
  void serve_keyboard() override {
    woke.push_back(clock);
    while (keys_sent < key_times.size() && key_times[keys_sent] <= clock) ++keys_sent;
  }

  void frame(std::int64_t compute, const std::vector<std::int64_t>& cues = {}) {
    keys_at_update.push_back(keys_sent);
    clock += compute;
    for (std::int64_t c : cues) {
      cue_times.push_back(frame_time(frames));
      count_wait(frames, c);
    }
    present_then_wait(frames, shown_frames, *this);
  }

  platform::pacing::FrameClock frames = platform::pacing::make_clock(1'000'000, 30);
  platform::pacing::ShownFrames shown_frames;
};

constexpr std::int64_t kPeriod = 33'333;

TEST(FrameClock, CuesAreCountedOnTheFramesClockAndShownAtTheFramesStart) {
  FakeWindow w;
  w.clock = 5000;
  w.frame(1000);  // the first frame starts the count when it is shown
  ASSERT_EQ(w.shown.size(), 1u);
  EXPECT_EQ(w.shown[0], 6000);
  const std::int64_t start = 6000 + kPeriod;
  EXPECT_EQ(w.woke[0], start);

  // A 25 ms cue: the frame is on the screen at its start (plus its compute),
  // not 25 ms later, and the next one a period after it.
  w.frame(1000, {25'000});
  w.frame(1000);
  EXPECT_EQ(w.shown[1], start + 1000);
  EXPECT_EQ(w.shown[2], start + kPeriod + 1000);
  EXPECT_EQ(w.cue_times[0], start) << "the cue stands at the frame's start on its clock";

  // 55 ms of cues (a 30 ms hit and a 25 ms one): the frame lasts 55 ms, the
  // second cue at its place after the first, and the period after it begins
  // when the frame ends.
  const std::int64_t long_start = start + 2 * kPeriod;
  w.frame(1000, {30'000, 25'000});
  w.frame(1000);
  w.frame(1000);
  EXPECT_EQ(w.cue_times[1], long_start);
  EXPECT_EQ(w.cue_times[2], long_start + 30'000);
  EXPECT_EQ(w.shown[3], long_start + 1000);
  EXPECT_EQ(w.woke[3], long_start + 55'000);
  EXPECT_EQ(w.shown[4], long_start + 55'000 + 1000);
  EXPECT_EQ(w.shown[5], long_start + 55'000 + kPeriod + 1000);
}

TEST(FrameClock, KeyPressedDuringTheSleepIsShownBeforeTheFollowingDeadline) {
  FakeWindow w;
  w.clock = 5000;
  w.oversleep = 80;
  for (int i = 0; i < 3; ++i) w.frame(1500, {20'000});
  // Pressed during the fourth sleep, 10 ms before its deadline, and right
  // after that sleep ended (the worst moment: it waits a whole period).
  const std::int64_t fourth_deadline = deadline(w.frames);  // of the frame about to be made
  w.key_times = {fourth_deadline - 10'000};
  w.frame(1500, {20'000});
  ASSERT_EQ(w.woke.size(), 4u);
  EXPECT_EQ(w.woke[3], fourth_deadline + 80);
  w.key_times.push_back(w.woke.back() + 1);
  for (int i = 0; i < 3; ++i) w.frame(1500, {20'000});

  ASSERT_EQ(w.keys_at_update.size(), 7u);
  EXPECT_EQ(w.keys_at_update[3], 0u);
  EXPECT_EQ(w.keys_at_update[4], 1u) << "the key pressed during the sleep reaches the next update";
  EXPECT_EQ(w.keys_at_update[5], 2u);
  // Its frame is on the screen a compute time after the sleep, before the
  // following deadline, though the frame holds a cue.
  EXPECT_EQ(w.shown[4], w.woke[3] + 1500);
  EXPECT_LT(w.shown[4], fourth_deadline + kPeriod);
  EXPECT_EQ(w.shown[4] - w.key_times[0], 10'000 + 80 + 1500);
  EXPECT_LE(w.shown[5] - w.key_times[1], kPeriod + 80 + 1500);
}

TEST(FrameClock, KeepsItsRhythmWithCuesAndStartsAfreshWhenFarBehind) {
  FakeWindow w;
  w.clock = 1000;
  w.oversleep = 300;
  w.frame(2000);
  const std::int64_t first = 3000 + kPeriod;
  // Updates of differing lengths and cues of a frame or less: every frame
  // starts on the rhythm (plus the sleep's small lateness, absorbed) and is
  // shown a compute time after its start.
  const std::vector<std::int64_t> computes = {1000, 4000, 2000, 11'000, 1000, 12'000, 1000, 3000};
  const std::vector<std::int64_t> cues = {0, 10'000, 25'000, 5000, kPeriod, 0, 20'000, 0};
  for (std::size_t i = 0; i < computes.size(); ++i) w.frame(computes[i], {cues[i]});
  for (std::size_t i = 0; i < computes.size(); ++i) {
    const std::int64_t start = first + static_cast<std::int64_t>(i) * kPeriod;
    EXPECT_EQ(w.woke[i], start + 300) << i;
    EXPECT_EQ(w.shown[i + 1], start + 300 + computes[i]) << i;
  }

  // A frame longer than a period (a debugger): the next one begins when it
  // is done and the count starts afresh there, with no burst of frames.
  w.frame(2'000'000);
  const std::int64_t long_shown = w.shown.back();
  w.frame(1000);
  w.frame(1000);
  EXPECT_EQ(w.woke[w.woke.size() - 3], long_shown);
  EXPECT_EQ(w.shown[w.shown.size() - 2], long_shown + kPeriod / 2 + 300)
      << "held on the screen half a period";
  EXPECT_EQ(w.shown.back(), long_shown + kPeriod + 300 + 1000);

  // The rhythm restarted (the game was held): the next frame starts the count.
  w.frames.started = false;
  w.clock += 5'000'000;
  w.frame(1000);
  const std::int64_t after_hold = w.shown.back();
  w.frame(1000);
  EXPECT_EQ(w.woke[w.woke.size() - 2], after_hold + kPeriod + 300);
  EXPECT_EQ(w.shown.back(), after_hold + kPeriod + 300 + 1000);
}

}  // namespace

// ---- settings -------------------------------------------------------------------

TEST(Settings, WrittenTextReadsBackTheSame) {
  platform::settings::Settings s;
  s.window_w = 1280;
  s.window_h = 960;
  s.placed = true;
  s.window_x = -20;
  s.window_y = 35;
  s.maximised = true;
  s.fullscreen = true;
  s.volume = 0;
  s.pause_on_focus_loss = false;
  s.gamepad = false;
  platform::settings::Settings back;
  std::vector<std::string> problems;
  platform::settings::parse(platform::settings::format(s), &back, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(back == s);
}

// Rewriting the file changes the lines of the settings that changed, and
// nothing else of what the player wrote.
TEST(Settings, RewritingKeepsThePlayersLines) {
  struct Case {
    std::string text;
    int volume;  // the new loudness
    std::string after;
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<Case> cases = {
      {"# my keys\nkey_fire = Space, LeftCtrl\nvolume = 40\n", 50,
       "# my keys\nkey_fire = Space, LeftCtrl\nvolume = 50\n"},
      {"volume = 10\n  volume=40 \r\n# the end", 60, "volume = 10\nvolume = 60\n# the end\n"},
      {bom + "volume = 40\nwindow_scale = 2\n", 70, bom + "volume = 70\nwindow_scale = 2\n"},
      {"# nothing but this\n", 80, "# nothing but this\nvolume = 80\n"},
      {"", 90, "volume = 90\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::settings::Settings was;
    std::vector<std::string> problems;
    platform::settings::parse(c.text, &was, &problems);
    platform::settings::Settings now = was;
    now.volume = c.volume;
    const std::string after = platform::settings::update(c.text, was, now);
    EXPECT_EQ(after, c.after);
    platform::settings::Settings back;
    platform::settings::parse(after, &back, &problems);
    EXPECT_TRUE(back == now);
  }
  // A byte-order mark before the first line is no part of its name.
  platform::settings::Settings s;
  std::vector<std::string> problems;
  platform::settings::parse(bom + "window_scale = 3\n", &s, &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(s.window_scale, 3);
}

// Beyond the first few problems, the lines they are in are counted.
TEST(Settings, TheProblemsBeyondTheFirstAreCountedByLine) {
  std::string one_line = "key_fire =";
  for (int i = 0; i < 3000; ++i) one_line += " bad" + std::to_string(i) + ",";
  std::string many_lines;
  for (int i = 0; i < 12; ++i) many_lines += "junk " + std::to_string(i) + "\n";
  struct Case {
    std::string text;
    std::vector<std::string> tail;  // what is said after the five named
  };
  const std::vector<Case> cases = {
      {one_line, {"2996 more names in the lines above that do not fit left out"}},
      {many_lines, {"7 more lines that do not fit left out"}},
      {one_line + "\n" + many_lines,
       {"2996 more names in the lines above that do not fit left out",
        "12 more lines that do not fit left out"}},
      {"a\nb\nc\nd\ne\nf\n", {"1 more line that does not fit left out"}},
  };
  for (const Case& c : cases) {
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(c.text, &s, &problems);
    const std::vector<std::string> said = platform::settings::report(problems);
    ASSERT_EQ(said.size(), 5 + c.tail.size());
    EXPECT_NE(said[0].find("(left out)"), std::string::npos) << said[0];
    EXPECT_EQ(std::vector<std::string>(said.begin() + 5, said.end()), c.tail);
  }
}

TEST(Settings, LinesThatDoNotFitAreLeftOutAndSaid) {
  struct Case {
    const char* line;
    const char* said;  // nullptr: taken
  };
  const std::vector<Case> cases = {
      {"volume = 60", nullptr},
      {"  volume=60  \r", nullptr},
      {"# volume = 7", nullptr},
      {"volume = 101", "'101' does not fit volume"},
      {"volume = -1", "'-1' does not fit volume"},
      {"volume = 5x", "'5x' does not fit volume"},
      {"volume =", "'' does not fit volume"},
      {"window_size = 319x240", "'319x240' does not fit window_size"},
      {"window_size = 99999999999x240", "does not fit window_size"},
      {"window_position = 10;20", "does not fit window_position"},
      {"window_scale = 9", "'9' does not fit window_scale"},
      {"window_scale = 0", "'0' does not fit window_scale"},
      {"fullscreen = perhaps", "'perhaps' does not fit fullscreen"},
      {"colour = blue", "there is no setting 'colour'"},
      {"just words", "is not \"name = value\""},
  };
  for (const Case& c : cases) {
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(std::string("gamepad = no\n") + c.line + "\n", &s, &problems);
    EXPECT_FALSE(s.gamepad) << c.line << ": the good line before it is lost";
    if (c.said == nullptr) {
      EXPECT_TRUE(problems.empty()) << c.line;
      const bool comment = std::string(c.line).find('#') != std::string::npos;
      EXPECT_EQ(s.volume, comment ? 25 : 60) << c.line;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_NE(problems[0].find("line 2: "), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
    EXPECT_TRUE(s ==
                [] {
                  platform::settings::Settings d;
                  d.gamepad = false;
                  return d;
                }())
        << c.line << ": a bad line changed a setting";
  }
}

TEST(Settings, KeyBindingLinesKeepTheGoodNamesAndSayTheRest) {
  using platform::bindings::GameKey;
  struct Case {
    const char* lines;
    GameKey key;
    std::vector<int> bound;         // the positions kept for `key`
    std::vector<const char*> said;  // one problem each, in order
  };
  const std::vector<Case> cases = {
      {"key_fire = Space, Left Ctrl", GameKey::fire, {44, 224}, {}},
      {"key_up = up, w", GameKey::up, {82, 26}, {}},
      {"key_enter = Keypad Enter, Return", GameKey::enter, {88, 40}, {}},
      {"key_left = Keypad 4, F12, 0", GameKey::left, {92, 69, 39}, {}},
      {"key_fire = Space, Laser", GameKey::fire, {44}, {"line 1: 'Laser' is no key's name (key_fire)"}},
      {"key_fire = Space, Space", GameKey::fire, {44}, {"line 1: 'Space' is bound twice (key_fire)"}},
      {"key_up = W\nkey_down = w, S", GameKey::down, {22}, {"line 2: 'w' is bound twice (key_down)"}},
      {"key_quit = P, F11, Q",
       GameKey::quit,
       {20},
       {"line 1: 'P' is the window's own key (key_quit)",
        "line 1: 'F11' is the window's own key (key_quit)"}},
      {"key_sound =", GameKey::sound, {}, {"line 1: '' is no key's name (key_sound)"}},
      {"key_fire = Space\nkey_fire = X", GameKey::fire, {27}, {}},  // the last line counts
      {"key_fire = Comma, .", GameKey::fire, {54, 55}, {}},         // the comma by its name
      {"key_fire = Pause", GameKey::fire, {}, {"line 1: 'Pause' is the window's own key (key_fire)"}},
  };
  // The pad's buttons (pad_keys.h inputs), the same way.
  using platform::pad::Input;
  const std::vector<Case> pad_cases = {
      {"pad_fire = A, X", GameKey::fire, {static_cast<int>(Input::south), static_cast<int>(Input::west)}, {}},
      {"pad_sound = left shoulder", GameKey::sound, {static_cast<int>(Input::left_shoulder)}, {}},
      {"pad_fire = A, Z",
       GameKey::fire,
       {static_cast<int>(Input::south)},
       {"line 1: 'Z' is no button's name (pad_fire)"}},
      {"pad_fire = B\npad_enter = Start, b",
       GameKey::enter,
       {static_cast<int>(Input::start)},
       {"line 2: 'b' is bound twice (pad_enter)"}},
      {"pad_fire = A\nkey_fire = A", GameKey::fire, {4}, {}},  // a button and a key are not the same
  };
  std::vector<const Case*> all;
  for (const Case& c : cases) all.push_back(&c);
  for (const Case& c : pad_cases) all.push_back(&c);
  for (const Case* each : all) {
    const Case& c = *each;
    SCOPED_TRACE(c.lines);
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(c.lines, &s, &problems);
    const bool pad = &c >= pad_cases.data() && &c < pad_cases.data() + pad_cases.size();
    EXPECT_EQ((pad ? s.pad : s.keys)[static_cast<int>(c.key)], c.bound);
    ASSERT_EQ(problems.size(), c.said.size());
    for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_EQ(problems[i], c.said[i]);
    // Written and read back: the same bindings, said no more.
    platform::settings::Settings back;
    std::vector<std::string> again;
    platform::settings::parse(platform::settings::format(s), &back, &again);
    EXPECT_TRUE(again.empty()) << again.front();
    EXPECT_TRUE(back == s) << platform::settings::format(s);
  }
}

TEST(KeyBindings, ABoundKeyHasOnlyTheKeysItNames) {
  using platform::bindings::GameKey;
  const platform::bindings::Table plain = platform::bindings::make_table({});
  for (int usb : {44, 82, 96, 40, 88, 26, 224}) EXPECT_EQ(plain.sends[usb], usb) << usb;  // as today
  platform::bindings::Bound bound{};
  bound[static_cast<int>(GameKey::fire)] = {224, 27};  // Left Ctrl, X
  bound[static_cast<int>(GameKey::up)] = {82, 26};     // Up, W
  const platform::bindings::Table t = platform::bindings::make_table(bound);
  EXPECT_EQ(t.sends[224], 44);  // Left Ctrl fires (sends Space)
  EXPECT_EQ(t.sends[27], 44);
  EXPECT_EQ(t.sends[44], -1);  // Space does not any more
  EXPECT_EQ(t.sends[82], 82);  // Up stays up
  EXPECT_EQ(t.sends[26], 82);  // W is up
  EXPECT_EQ(t.sends[96], -1);  // Keypad 8 sent up's code: no longer
  EXPECT_EQ(t.sends[81], 81);  // Down is not bound: as today
  EXPECT_EQ(t.sends[90], 90);  // and so is Keypad 2
  EXPECT_EQ(t.sends[40], 40);
  for (int usb = 0; usb < platform::keys::kUsbLimit; ++usb) {
    const int name = platform::bindings::usb_named(platform::bindings::name_of(usb));
    if (name >= 0) {
      EXPECT_EQ(name, usb) << platform::bindings::name_of(usb);  // names and positions agree
    }
  }
}

// A key bound away from the game key it served by default is said, and
// the controls page shows what that game key is left with.
TEST(KeyBindings, AKeyTakenFromAnotherIsSaidAndShown) {
  struct Case {
    const char* lines;
    std::vector<std::string> said;
    const char* shown;  // a line of the controls page
  };
  const std::vector<Case> cases = {
      {"key_down = Down, S", {"'S' (key_down) was key_sound's key: key_sound has none now"}, "no key "},
      {"key_quit = Escape", {"'Escape' (key_quit) was key_escape's key: key_escape has none now"}, "no key "},
      {"key_fire = Up", {"'Up' (key_fire) was key_up's key: key_up has Keypad 8 now"}, "keypad 8 "},
      {"key_up = Up, W\nkey_down = Down, X", {}, "up, w "},
      {"key_sound = Q\nkey_down = Down, S", {}, "down, s "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(c.lines, &s, &problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(platform::bindings::keys_taken(s.keys), c.said);
    const std::vector<std::string> page = platform::controls_page::lines(s.keys, 40);
    bool found = false;
    for (const std::string& line : page) found = found || line.starts_with(c.shown);
    EXPECT_TRUE(found) << "no line begins '" << c.shown << "'";
  }
}

// The controls page fits the picture at every window size preset, however
// long the bindings, and leaves no key out.
TEST(ControlsPage, FitsThePictureAtEveryScaleWithLongBindings) {
  const std::vector<const char*> bindings = {
      "",
      "key_up = Up, W\nkey_down = Down, X",
      "key_fire = Space, Left Ctrl, Right Ctrl, Left Alt, Keypad 0",
      "key_up = Up, W, Keypad 8, I, Home\nkey_down = Down, X, Keypad 2, K, End\n"
      "key_left = Left, A, Keypad 4, J, Delete\nkey_right = Right, D, Keypad 6, L, PageDown\n"
      "key_fire = Space, Left Ctrl, Right Ctrl, Left Alt, Keypad 0\n"
      "key_enter = Return, Keypad Enter, Tab, Backspace\nkey_escape = Escape, F12, Insert\n"
      "key_sound = S, F2, F3\nkey_quit = N, F4, F5",
  };
  for (const char* lines : bindings) {
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(lines, &s, &problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    for (int scale = 1; scale <= 4; ++scale) {
      SCOPED_TRACE(std::string(lines) + " at " + std::to_string(scale) + "x");
      const platform::letterbox::Rect shown = platform::letterbox::layout_for(320 * scale, 240 * scale).shown;
      const platform::controls_page::layout page = platform::controls_page::fit(s.keys, shown);
      EXPECT_GE(page.box.x, shown.x);
      EXPECT_GE(page.box.y, shown.y);
      EXPECT_LE(page.box.x + page.box.w, shown.x + shown.w);
      EXPECT_LE(page.box.y + page.box.h, shown.y + shown.h);
      ASSERT_GE(page.lines.size(), 2u);
      EXPECT_EQ(page.lines.front(), "controls");
      EXPECT_EQ(page.lines.back(), "press a key");
      std::string all;
      for (const std::string& l : page.lines) all += l + "\n";
      for (const auto& keys : s.keys) {
        for (int usb : keys) {
          std::string name = platform::bindings::name_of(usb);
          for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          EXPECT_NE(all.find(name), std::string::npos) << name << " left out of\n" << all;
        }
      }
    }
  }
}

TEST(KeyBindings, TheWindowsOwnKeysActWithTheirModifiersAndAreNeverBound) {
  using platform::bindings::WindowAction;
  struct Case {
    const char* what;
    int usb;
    bool alt, ctrl;
    WindowAction action;
    bool own;  // never bound
  };
  const std::vector<Case> cases = {
      {"F11", 68, false, false, WindowAction::fullscreen, true},
      {"Enter", 40, false, false, WindowAction::none, false},
      {"Alt+Enter", 40, true, false, WindowAction::fullscreen, false},
      {"Ctrl+Alt+Keypad Enter", 88, true, true, WindowAction::fullscreen, false},
      {"Ctrl+equals", 46, false, true, WindowAction::bigger, true},
      {"equals", 46, false, false, WindowAction::louder, true},
      {"Alt+equals", 46, true, false, WindowAction::louder, true},
      {"Ctrl+Keypad +", 87, false, true, WindowAction::bigger, false},
      {"Keypad +", 87, false, false, WindowAction::none, false},
      {"Ctrl+minus", 45, false, true, WindowAction::smaller, true},
      {"minus", 45, false, false, WindowAction::softer, true},
      {"Ctrl+Keypad -", 86, false, true, WindowAction::smaller, false},
      {"Keypad -", 86, false, false, WindowAction::none, false},
      {"Volume Up", 128, false, false, WindowAction::louder, true},
      {"Ctrl+Volume Down", 129, false, true, WindowAction::softer, true},
      {"Alt+P", 19, true, false, WindowAction::hold, true},
      {"F1", 58, false, false, WindowAction::controls, true},
      {"Pause", 72, false, false, WindowAction::hold, true},
      {"Ctrl+Q", 20, false, true, WindowAction::quit, false},
      {"Q", 20, false, false, WindowAction::none, false},
      {"Ctrl+Space", 44, false, true, WindowAction::none, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::bindings::window_action(c.usb, c.alt, c.ctrl), c.action) << c.what;
    EXPECT_EQ(platform::bindings::window_own(c.usb), c.own) << c.what;
  }
}

TEST(WindowPlace, TheSavedPlaceWhileItIsOnAScreenElseCentredAtTheLargestPreset) {
  using platform::window_place::Screen;
  const Screen wide{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};  // a panel below
  const Screen beside{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    const char* lines;
    int scale_asked;
    std::vector<Screen> screens;
    bool centred;
    int x, y, w, h;
  };
  const std::vector<Case> cases = {
      {"first start: the largest preset that fits", "", 0, {wide}, true, 0, 0, 1280, 960},
      {"first start, a small screen", "", 0, {{{0, 0, 800, 600}, {0, 0, 800, 570}}}, true, 0, 0, 640, 480},
      {"first start, a tiny screen", "", 0, {{{0, 0, 300, 200}, {0, 0, 300, 200}}}, true, 0, 0, 320, 240},
      {"as left", "window_size = 1000x750\nwindow_position = 40, 60", 0, {wide}, false, 40, 60, 1000, 750},
      {"on the second screen",
       "window_size = 640x480\nwindow_position = 2000, 100",
       0,
       {wide, beside},
       false,
       2000,
       100,
       640,
       480},
      {"the second screen gone",
       "window_size = 640x480\nwindow_position = 2000, 100",
       0,
       {wide},
       true,
       0,
       0,
       1280,
       960},
      {"far off every screen", "window_position = -30000, -30000", 0, {wide}, true, 0, 0, 1280, 960},
      {"mostly off the screen",
       "window_size = 1280x960\nwindow_position = 1800, 1000",
       0,
       {wide},
       true,
       0,
       0,
       1280,
       960},
      {"a size no screen takes",
       "window_size = 16384x16384\nwindow_position = 0, 0",
       0,
       {wide},
       true,
       0,
       0,
       1280,
       960},
      {"too large, centred", "window_size = 16384x16384", 0, {wide}, true, 0, 0, 1280, 960},
      {"a preset kept", "window_scale = 2\nwindow_size = 1000x750", 0, {wide}, true, 0, 0, 640, 480},
      {"a preset too large", "window_scale = 8", 0, {wide}, true, 0, 0, 1280, 960},
      // A size other than the kept one opens around the kept one's middle,
      // moved onto its screen where it would stand over an edge.
      {"--scale over the settings: on the screen whole",
       "window_scale = 2\nwindow_position = 10, 10",
       3,
       {wide},
       false,
       0,
       0,
       960,
       720},
      {"--scale 3 around the middle",
       "window_scale = 1\nwindow_position = 800, 420",
       3,
       {wide},
       false,
       480,
       180,
       960,
       720},
      {"--scale 3 near the panel",
       "window_size = 640x480\nwindow_position = 1500, 700",
       3,
       {wide},
       false,
       960,
       320,
       960,
       720},
      {"a size of the player's, not 4:3",
       "window_size = 1000x600\nwindow_position = 40, 60",
       0,
       {wide},
       false,
       40,
       60,
       1000,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(c.lines, &s, &problems);
    ASSERT_TRUE(problems.empty()) << problems.front();
    const platform::window_place::Place p =
        platform::window_place::opening_place(s, c.scale_asked, c.screens);
    EXPECT_EQ(p.centred, c.centred);
    if (!c.centred) {
      EXPECT_EQ(p.x, c.x);
      EXPECT_EQ(p.y, c.y);
    }
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.h);
  }
}

// A run at another size than the kept one (--scale) keeps its middle: the
// next start, at any size, opens around it.
TEST(WindowPlace, ARunAtAnotherSizeKeepsItsMiddle) {
  using platform::window_place::Screen;
  const std::vector<Screen> wide = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  struct Case {
    const char* what;
    const char* lines;  // the settings kept
    int x, y, w, h;     // the window as it closed
    int scale_next;     // --scale of the next start (0: none)
    int next_w, next_h;
  };
  const std::vector<Case> cases = {
      {"--scale 1 in the middle, then --scale 3", "", 800, 420, 320, 240, 3, 960, 720},
      {"--scale 1 in the middle, then the kept size", "", 800, 420, 320, 240, 0, 1280, 960},
      {"a preset, then --scale 1", "window_scale = 4", 320, 40, 1280, 960, 1, 320, 240},
      {"a size of the player's, then --scale 2", "window_size = 1000x600", 100, 100, 1000, 600, 2, 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::settings::Settings s;
    std::vector<std::string> problems;
    platform::settings::parse(c.lines, &s, &problems);
    s.placed = true;
    platform::window_place::corner_to_keep(s, wide, c.x, c.y, c.w, c.h, &s.window_x, &s.window_y);
    const platform::window_place::Place p = platform::window_place::opening_place(s, c.scale_next, wide);
    ASSERT_FALSE(p.centred);
    EXPECT_EQ(p.w, c.next_w);
    EXPECT_EQ(p.h, c.next_h);
    EXPECT_EQ(p.x + p.w / 2, c.x + c.w / 2) << "the middle moved across";
    EXPECT_EQ(p.y + p.h / 2, c.y + c.h / 2) << "the middle moved down";
  }
}

// ---- the gamepad as keys ---------------------------------------------------------

TEST(PadKeys, BoundButtonsHoldTheirKeyUntilTheLastLetsGo) {
  using platform::bindings::GameKey;
  using platform::pad::Change;
  using platform::pad::Input;
  platform::pad::Mapper m;
  EXPECT_TRUE(platform::pad::input(m, Input::west, true, 0).empty()) << "X does nothing unless bound";
  EXPECT_TRUE(platform::pad::input(m, Input::west, false, 0).empty());
  platform::bindings::Bound bound{};
  bound[static_cast<int>(GameKey::fire)] = {static_cast<int>(Input::south), static_cast<int>(Input::west)};
  bound[static_cast<int>(GameKey::sound)] = {static_cast<int>(Input::right_shoulder)};
  platform::pad::bind(m, bound);
  EXPECT_EQ(platform::pad::input(m, Input::south, true, 0), (std::vector<Change>{{GameKey::fire, true}}));
  EXPECT_TRUE(platform::pad::input(m, Input::west, true, 0).empty());
  EXPECT_TRUE(platform::pad::input(m, Input::south, false, 0).empty()) << "X still holds Space";
  EXPECT_EQ(platform::pad::input(m, Input::west, false, 0), (std::vector<Change>{{GameKey::fire, false}}));
  EXPECT_TRUE(platform::pad::input(m, Input::north, true, 0).empty()) << "Y lost S to the right shoulder";
  EXPECT_EQ(platform::pad::input(m, Input::right_shoulder, true, 0),
            (std::vector<Change>{{GameKey::sound, true}}));
  EXPECT_EQ(platform::pad::input(m, Input::start, true, 0), (std::vector<Change>{{GameKey::enter, true}}))
      << "Start is not bound: Enter as by default";
}

TEST(PadKeys, EachInputGivesOneMakeAndOneBreak) {
  using platform::bindings::GameKey;
  using platform::pad::Change;
  using platform::pad::Input;
  struct Case {
    Input in;
    GameKey key;
  };
  const std::vector<Case> cases = {{Input::up, GameKey::up},       {Input::down, GameKey::down},
                                   {Input::left, GameKey::left},   {Input::right, GameKey::right},
                                   {Input::south, GameKey::fire},  {Input::start, GameKey::enter},
                                   {Input::back, GameKey::escape}, {Input::north, GameKey::sound}};
  for (const Case& c : cases) {
    platform::pad::Mapper m;
    EXPECT_EQ(platform::pad::input(m, c.in, true, 0), (std::vector<Change>{{c.key, true}}));
    EXPECT_TRUE(platform::pad::input(m, c.in, true, 10).empty()) << "a second down is no second make";
    EXPECT_EQ(platform::pad::input(m, c.in, false, 20), (std::vector<Change>{{c.key, false}}));
  }
  EXPECT_EQ(platform::bindings::usb_of(GameKey::up), 82);
  EXPECT_EQ(platform::bindings::usb_of(GameKey::fire), 44);
  EXPECT_EQ(platform::bindings::usb_of(GameKey::quit), 17);
  EXPECT_EQ(platform::bindings::game_key_at(17), static_cast<int>(GameKey::quit));
  EXPECT_EQ(platform::bindings::game_key_at(96), -1) << "Keypad 8 sends up's code but is not its position";
}

TEST(PadKeys, StickHasADeadZoneAndDoesNotChatter) {
  using platform::bindings::GameKey;
  using platform::pad::Change;
  platform::pad::Mapper m;
  EXPECT_TRUE(platform::pad::stick(m, 3000, -2000).empty()) << "inside the dead zone";
  EXPECT_EQ(platform::pad::stick(m, 20000, 0), (std::vector<Change>{{GameKey::right, true}}));
  EXPECT_TRUE(platform::pad::stick(m, 9000, 0).empty()) << "near the edge of the dead zone it stays held";
  EXPECT_TRUE(platform::pad::stick(m, 20000, 0).empty());
  EXPECT_EQ(platform::pad::stick(m, 1000, 0), (std::vector<Change>{{GameKey::right, false}}));
  EXPECT_EQ(platform::pad::stick(m, -32768, 32767),
            (std::vector<Change>{{GameKey::down, true}, {GameKey::left, true}}));
  EXPECT_EQ(platform::pad::stick(m, 0, 0),
            (std::vector<Change>{{GameKey::down, false}, {GameKey::left, false}}));
}

TEST(PadKeys, TwoInputsHoldOneKeyUntilBothLetGo) {
  using platform::bindings::GameKey;
  using platform::pad::Change;
  using platform::pad::Input;
  platform::pad::Mapper m;
  EXPECT_EQ(platform::pad::stick(m, 0, -30000), (std::vector<Change>{{GameKey::up, true}}));
  EXPECT_TRUE(platform::pad::input(m, Input::up, true, 0).empty()) << "the d-pad joins the stick";
  EXPECT_TRUE(platform::pad::keyboard(m, GameKey::up, true).empty()) << "and the keyboard";
  EXPECT_TRUE(platform::pad::stick(m, 0, 0).empty());
  EXPECT_TRUE(platform::pad::input(m, Input::up, false, 5).empty());
  EXPECT_EQ(platform::pad::keyboard(m, GameKey::up, false), (std::vector<Change>{{GameKey::up, false}}));

  // A pad removed lets go what it holds, not what the keyboard holds.
  EXPECT_EQ(platform::pad::keyboard(m, GameKey::fire, true), (std::vector<Change>{{GameKey::fire, true}}));
  EXPECT_TRUE(platform::pad::input(m, Input::south, true, 0).empty());
  EXPECT_EQ(platform::pad::input(m, Input::start, true, 0), (std::vector<Change>{{GameKey::enter, true}}));
  EXPECT_EQ(platform::pad::release_pads(m), (std::vector<Change>{{GameKey::enter, false}}));
  EXPECT_EQ(platform::pad::keyboard(m, GameKey::fire, false), (std::vector<Change>{{GameKey::fire, false}}));
}

namespace {
bool g_test_game_over = false;
bool test_game_over() { return g_test_game_over; }
}  // namespace

TEST(PadKeys, ALongPressOfBackBegunOnTheGameOverPageIsN) {
  using platform::bindings::GameKey;
  using platform::pad::Change;
  using platform::pad::Input;
  platform::pad::Mapper m;
  m.on_game_over = test_game_over;
  g_test_game_over = true;
  EXPECT_EQ(platform::pad::input(m, Input::back, true, 1000), (std::vector<Change>{{GameKey::escape, true}}));
  EXPECT_TRUE(platform::pad::tick(m, 1999).empty());
  EXPECT_EQ(platform::pad::tick(m, 2000),
            (std::vector<Change>{{GameKey::quit, true}, {GameKey::quit, false}}));
  EXPECT_TRUE(platform::pad::tick(m, 5000).empty()) << "once per press";
  EXPECT_EQ(platform::pad::input(m, Input::back, false, 5000),
            (std::vector<Change>{{GameKey::escape, false}}));
  platform::pad::input(m, Input::back, true, 6000);
  platform::pad::input(m, Input::back, false, 6500);
  EXPECT_TRUE(platform::pad::tick(m, 9000).empty()) << "a short press is Escape alone";

  // Back pressed in play ends the game; held on into the game-over page it
  // is no N: only a press begun there counts.
  g_test_game_over = false;
  platform::pad::input(m, Input::back, true, 10000);
  g_test_game_over = true;
  EXPECT_TRUE(platform::pad::tick(m, 12000).empty()) << "a press begun in play";
  platform::pad::input(m, Input::back, false, 12500);
  platform::pad::input(m, Input::back, true, 13000);
  EXPECT_EQ(platform::pad::tick(m, 14000),
            (std::vector<Change>{{GameKey::quit, true}, {GameKey::quit, false}}));
  platform::pad::input(m, Input::back, false, 14500);

  // A back end that cannot tell the page sends no N at all.
  m.on_game_over = nullptr;
  platform::pad::input(m, Input::back, true, 20000);
  EXPECT_TRUE(platform::pad::tick(m, 30000).empty());
}

// ---- the system's side of files (os.h), through paths outside ASCII ----------------

namespace {

namespace os = platform::os;

std::string file_text(const std::string& path) {
  std::ifstream in(skylance::utf8_path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SystemFiles, WrittenWholeReadBackAndReplacedThroughPathsOutsideAscii) {
  fixture::scratch_folder scratch;
  const std::string folder = scratch.path() + "/ゲーム データ/Jörg";
  std::filesystem::create_directories(skylance::utf8_path(folder));
  const std::string path = folder + "/settings";
  std::string error;
  ASSERT_TRUE(os::write_atomically(path, "volume = 40\n", error)) << error;
  ASSERT_TRUE(os::write_atomically(path, "volume = 70\n", error)) << error;
  EXPECT_EQ(file_text(path), "volume = 70\n") << "the old file is replaced";
  EXPECT_FALSE(std::filesystem::exists(skylance::utf8_path(path + ".tmp"))) << "no temporary file is left";

  std::string text;
  bool too_large = true;
  std::uint64_t size = 1;
  ASSERT_TRUE(os::read_regular_file(path, 64, text, error, too_large, size)) << error;
  EXPECT_EQ(text, "volume = 70\n");
  EXPECT_FALSE(too_large);
  EXPECT_FALSE(os::read_regular_file(path, 5, text, error, too_large, size)) << "over the limit";
  EXPECT_TRUE(too_large);
  EXPECT_EQ(size, 12u);
  EXPECT_FALSE(os::read_regular_file(folder, 64, text, error, too_large, size));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(os::read_regular_file(folder + "/missing", 64, text, error, too_large, size));
  EXPECT_FALSE(too_large);
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(os::write_atomically(folder + "/other", "other\n", error)) << error;
  ASSERT_TRUE(os::rename_replacing(folder + "/other", path));
  EXPECT_EQ(file_text(path), "other\n");
  os::remove_file(path);
  EXPECT_FALSE(std::filesystem::exists(skylance::utf8_path(path)));
  os::remove_file(path);  // not there: no failure

  std::FILE* f = os::open_file(folder + "/trace", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("a\nb\n", f);
  std::fclose(f);
  EXPECT_EQ(file_text(folder + "/trace"), "a\nb\n") << "bytes as written, no line ends added";
}

TEST(SystemFiles, AHeldFileIsMadeOnceAndHeldUntilClosed) {
  fixture::scratch_folder scratch;
  const std::string path = scratch.path() + "/ランニング.replay.part";
  std::string error;
  os::held_file part;
  ASSERT_EQ(part.create_new(path, error), os::held_file::created::ok) << error;
  EXPECT_TRUE(part.is_open());
  os::held_file again;
  EXPECT_EQ(again.create_new(path, error), os::held_file::created::exists);
  EXPECT_FALSE(again.is_open());
  ASSERT_TRUE(part.write_all("0 0x1c\n", 7, error)) << error;
  EXPECT_TRUE(os::held_by_another(path)) << "a running program holds it";
  os::held_file moved = std::move(part);
  EXPECT_FALSE(part.is_open());
  EXPECT_TRUE(os::held_by_another(path)) << "still held after a move";
  moved.close();
  EXPECT_FALSE(os::held_by_another(path)) << "nobody holds it once closed";
  EXPECT_EQ(file_text(path), "0 0x1c\n");
  EXPECT_EQ(os::held_file().create_new(scratch.path() + "/no folder/x", error),
            os::held_file::created::failed);
  EXPECT_NE(error.find("no folder"), std::string::npos) << error;
}

}  // namespace
