// SPDX-License-Identifier: MIT
// A sprite file may give its sprite any width and height whose product is the
// catalogue's pixel count. Whatever shape the files give, a frame never
// writes outside the work page: the heads-up sprites, drawn at fixed places,
// lose the pixels that would fall off the page, and every object is clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/sprite_files.h"
#include "base/program_end.h"
#include "data_fixture.h"
#include "game/actors.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/state.h"
#include "graphics/pages.h"
#include "graphics/strips.h"
#include "keylib/keylib.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;
using bytes = std::vector<std::uint8_t>;

void put16(bytes& f, std::size_t at, int v) {
  f[at] = static_cast<std::uint8_t>(v & 0xFF);
  f[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Every pixel lit, colours 1 to 255 over and over, stored unpacked.
bytes plain_lit_sprite(int w, int h) {
  bytes f(32, 0);
  put16(f, 28, w);
  put16(f, 30, h);
  for (int i = 0; i < w * h; ++i) f.push_back(static_cast<std::uint8_t>(1 + i % 255));
  return f;
}

// Packed, and as lit as a stream of at most P bytes can be: literal runs
// with a few clear pixels between them.
bytes packed_sprite(int w, int h) {
  bytes f(32, 0);
  f[23] = 1;
  put16(f, 28, w);
  put16(f, 30, h);
  const int p = w * h;
  for (int k = 0; k < p;) {
    const int left = p - k;
    const int lit = left > 255 ? 250 : left > 3 ? left - 3 : 0;
    if (lit > 0) {
      f.push_back(0);
      f.push_back(static_cast<std::uint8_t>(lit));
      for (int i = 0; i < lit; ++i) f.push_back(static_cast<std::uint8_t>(1 + (k + i) % 255));
      k += lit;
    }
    const int clear = std::min(p - k, 5);
    if (clear > 0) f.push_back(static_cast<std::uint8_t>(clear));
    k += clear;
  }
  return f;
}

bool is_strip(int num) { return num >= 23 && num <= 25; }

void behave_not(NODE*) {}

// The game's data set with its sprites loaded, a game under way and the
// work page inside a larger buffer whose margins must stay as they are.
class SpriteShapes : public testing::Test {
 protected:
  static constexpr std::size_t kMargin = 256 * 1024;
  static constexpr std::uint8_t kUntouched = 0xA5;

  static void SetUpTestSuite() { data_ = new fixture::loaded_data_set(); }
  static void TearDownTestSuite() { delete data_; }

  void SetUp() override {
    scratch_ = std::make_unique<fixture::scratch_folder>();
    platform::headless::reset();
    std::memset(scan, 0, sizeof scan);
    std::memset(asci, 0, sizeof asci);
    head_node = next_node = nullptr;
    sw_bonus1 = sw_bonus2 = 1;
    game_start();
    own_page_ = page[1];
    guarded_.assign(kMargin + kPageBytes + kMargin, kUntouched);
    page[1] = guarded_.data() + kMargin;
    make_play();
    seed_random(1);
  }
  void TearDown() override {
    clear_list();
    free_node(play);
    play = nullptr;
    page[1] = own_page_;
    page_off();
    // Every sprite as the data set has it again.
    for (int num = 0; num < 40; ++num) {
      const std::string file = data_->path() + "/" + sprite_catalogue[num].file;
      set_pattern(static_cast<std::int16_t>(num), file.c_str(), sprite_catalogue[num].size);
    }
    scratch_.reset();
  }

  static void clear_list() {
    for (NODE* n = head_node; n != nullptr; n = next_node) {
      next_node = n->next;
      kill_object(n);
    }
  }

  // Loads a sprite file into slot num through the loader; false when the
  // loader refuses it.
  static bool load(int num, const bytes& file) {
    const std::string name = std::string("shape_") + sprite_catalogue[num].file;
    fixture::write_file(name, file);
    testing::internal::CaptureStderr();
    bool loaded = true;
    try {
      set_pattern(static_cast<std::int16_t>(num), name.c_str(), sprite_catalogue[num].size);
    } catch (const ProgramEnd&) {
      loaded = false;
    }
    testing::internal::GetCapturedStderr();
    return loaded;
  }

  // A frame with the heads-up display at its fullest (four spare lives,
  // eight energy cells) and objects of sprite num around every edge.
  static void frame_with_sprite_at_the_edges(int num) {
    clear_list();
    score = 0;
    bonus = 4;
    sw_king = 1;  // no boss of its own, so that only chance adds objects
    play_start();
    const int w = head[num].sx;
    const int h = head[num].sy;
    const int xs[] = {-w - 1, -w, -w + 1, -1, 0, 1, 160, 318 - w, 319 - w, 320 - w, 318, 319, 320};
    const int ys[] = {-h - 1, -h, -h + 1, -1, 0, 1, 100, 198 - h, 199 - h, 200 - h, 198, 199, 200};
    for (int x : xs) {
      for (int y : ys) {
        NODE* n = new_node();
        n->x = static_cast<std::int16_t>(x);
        n->y = static_cast<std::int16_t>(y);
        n->xspeed = n->yspeed = 0;
        n->live = n->chong = 1;
        n->c = static_cast<std::int16_t>(num);
        n->action = behave_not;
        ins_node(n);
      }
    }
    activat();
  }

  bool margins_untouched() const {
    const auto untouched = [](std::uint8_t b) { return b == kUntouched; };
    return std::all_of(guarded_.begin(), guarded_.begin() + kMargin, untouched) &&
           std::all_of(guarded_.end() - kMargin, guarded_.end(), untouched);
  }

  static std::uint8_t at(int x, int y) { return page[1][y * 320 + x]; }

  static fixture::loaded_data_set* data_;
  std::unique_ptr<fixture::scratch_folder> scratch_;
  std::uint8_t* own_page_ = nullptr;
  bytes guarded_;
};

fixture::loaded_data_set* SpriteShapes::data_ = nullptr;

// The heads-up picture as one column of 448 pixels, or two of 224: drawn at
// (10, 10) without its last row it would reach far below the page.
TEST_F(SpriteShapes, TallHeadsUpPictureIsCutAtTheBottomOfThePage) {
  struct tall {
    int w, h;
  };
  for (const tall shape : {tall{1, 448}, tall{2, 224}}) {
    SCOPED_TRACE(std::to_string(shape.w) + " x " + std::to_string(shape.h));
    ASSERT_TRUE(load(21, plain_lit_sprite(shape.w, shape.h)));
    score = 0;
    bonus = 0;
    sw_king = 1;
    play_start();
    play->live = 0;  // no energy cells over the picture
    clear_list();
    activat();
    EXPECT_TRUE(margins_untouched());
    // The part of the picture that lies on the page is all there: column k
    // of row r shows pixel r * w + k of the sprite.
    for (int r = 0; r + 10 <= 199; ++r) {
      for (int k = 0; k < shape.w; ++k) {
        ASSERT_EQ(at(10 + k, 10 + r), 1 + (r * shape.w + k) % 255) << "row " << 10 + r;
      }
    }
  }
}

// Every shape with the catalogue's pixel count, for each of the 40 sprites,
// unpacked with every pixel lit and packed: the strips are refused unless
// they are 320 wide, every other shape loads, and a frame that draws it in
// the heads-up display, as a strip or as objects around every edge of the
// screen writes nothing outside the page.
TEST_F(SpriteShapes, NoShapeOfAnySpriteDrawsOutsideThePage) {
  int shapes = 0;
  int refused = 0;
  for (int num = 0; num < 40; ++num) {
    const int p = sprite_catalogue[num].pixels;
    for (int w = 1; w <= p; ++w) {
      if (p % w != 0) continue;
      const int h = p / w;
      ++shapes;
      for (const bool packed : {false, true}) {
        SCOPED_TRACE("sprite " + std::to_string(num) + ", " + std::to_string(w) + " x " + std::to_string(h) +
                     (packed ? ", packed" : ", unpacked"));
        const bool loaded = load(num, packed ? packed_sprite(w, h) : plain_lit_sprite(w, h));
        if (is_strip(num) && w != 320) {
          EXPECT_FALSE(loaded) << "a background strip must be 320 wide";
          ++refused;
          continue;
        }
        ASSERT_TRUE(loaded);
        frame_with_sprite_at_the_edges(num);
        ASSERT_TRUE(margins_untouched());
      }
    }
  }
  std::printf("[ shapes   ] %d shapes of the 40 sprites, %d of them strips of another width (refused)\n",
              shapes, refused / 2);
}

}  // namespace
