// make_assets: builds the game's 40 sprite files, "eng.fnt" and "mugi.pcx" from assets/art.
//
//   make_assets --art DIR --out DIR [--preview DIR]   build (and optionally write PNG previews)
//   make_assets --check DIR                            check the data files in DIR
//   make_assets --self-test                            try the sprite packer on hard cases
//   make_assets --art DIR --icons DIR                  the program's icon (icons.h)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "art.h"
#include "game/screen_layout.h"
#include "graphics/strips.h"
#include "icons.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

struct built {
  std::array<image, kSpriteCount> sprites;
  std::array<std::uint8_t, 352> font{};
  image picture;
  palette pal;
};

std::string stem(const char* file) {
  std::string s = file;
  return s.substr(0, s.find('.'));
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw art_error(p.string() + ": cannot be opened");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  fs::path tmp = p;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw art_error(p.string() + ": cannot be written");
  }
  fs::rename(tmp, p);
}

built build_all(const fs::path& art_dir) {
  built b;
  b.pal = read_palette((art_dir / "palette.txt").string());
  auto legend = read_legend((art_dir / "legend.txt").string(), b.pal);
  b.font = read_font((art_dir / "font.txt").string());
  settings blasts = read_settings((art_dir / "blasts.txt").string());
  settings ground = read_settings((art_dir / "ground.txt").string());
  settings scene = read_settings((art_dir / "scene.txt").string());

  for (std::size_t n = 0; n < kSpriteCount; ++n) {
    std::string name = stem(sprite_catalogue[n].file);
    fs::path grid = art_dir / "sprites" / (name + ".txt");
    image im;
    if (fs::exists(grid))
      im = read_grid_sprite(grid.string(), b.pal, legend);
    else if (blasts.sections.count(name))
      im = paint_blast(blasts, b.pal, name);
    else if (ground.sections.count(name))
      im = paint_strip(ground, b.pal, name);
    else
      throw art_error(std::string(sprite_catalogue[n].file) + ": no source (sprites/" + name + ".txt, [" +
                      name + "] in blasts.txt or ground.txt)");
    if (im.w * im.h != sprite_catalogue[n].pixels)
      throw art_error(std::string(sprite_catalogue[n].file) + ": " + std::to_string(im.w) + " x " +
                      std::to_string(im.h) + " is " + std::to_string(im.w * im.h) +
                      " pixels; the game expects " + std::to_string(sprite_catalogue[n].pixels));
    if (skylance::is_strip(static_cast<int>(n)) && im.w != skylance::kStripWidth)
      throw art_error(std::string(sprite_catalogue[n].file) + ": a ground strip must be 320 pixels wide");
    b.sprites[n] = im;
  }
  b.picture = paint_picture(scene, b.pal, art_dir.string(), b.font);
  return b;
}

// Reads the data files back the way the game does and checks what the game relies on.
int check_data(const fs::path& dir, const built* expected) {
  int faults = 0;
  auto fault = [&](const std::string& m) {
    std::cerr << "make_assets: " << m << "\n";
    ++faults;
  };
  int packed = 0, plain = 0;
  for (std::size_t n = 0; n < kSpriteCount; ++n) {
    std::string file = sprite_catalogue[n].file;
    try {
      auto bytes = read_file(dir / file);
      if (bytes.size() >= 32) {  // the size first: a wrong one spoils the decoding too
        int w = static_cast<std::int16_t>(bytes[28] | bytes[29] << 8);
        int h = static_cast<std::int16_t>(bytes[30] | bytes[31] << 8);
        if (w * h != sprite_catalogue[n].pixels) {
          fault(file + ": header gives " + std::to_string(w) + " x " + std::to_string(h) + ", not " +
                std::to_string(sprite_catalogue[n].pixels) + " pixels");
          continue;
        }
      }
      auto s = read_sprite_file(bytes, file);
      if (s.code == 1) {
        ++packed;
        if (bytes.size() - 32 > static_cast<std::size_t>(sprite_catalogue[n].pixels))
          fault(file + ": packed stream is longer than the pixels it holds");
      } else {
        ++plain;
        if (bytes.size() - 32 != static_cast<std::size_t>(sprite_catalogue[n].pixels))
          fault(file + ": unpacked data is not exactly one byte a pixel");
      }
      if (skylance::is_strip(static_cast<int>(n))) {
        if (s.w != skylance::kStripWidth) fault(file + ": a ground strip must be 320 wide");
        for (auto c : s.im.px)
          if (c == 0) {
            fault(file + ": a ground strip has a transparent pixel");
            break;
          }
      }
      if (n == 21 || n == 22 || n == 39)  // the heads-up display leaves out the last row
        for (int x = 0; x < s.w; ++x)
          if (get(s.im, x, s.h - 1) != 0) {
            fault(file + ": the last row is not shown in play, so it should stay empty");
            break;
          }
      if (expected && s.im.px != expected->sprites[n].px)
        fault(file + ": reads back different from its source");
    } catch (const art_error& e) {
      fault(e.what());
    }
  }
  if (packed == 0 || plain == 0) fault("both packed and unpacked sprite files should be in use");
  try {
    auto font = read_file(dir / "eng.fnt");
    if (font.size() != 352) fault("eng.fnt: " + std::to_string(font.size()) + " bytes, not 352");
    if (expected && !std::equal(font.begin(), font.end(), expected->font.begin(), expected->font.end()))
      fault("eng.fnt: differs from its source");
    palette pal;
    auto pic = read_pcx_file(read_file(dir / "mugi.pcx"), "mugi.pcx", &pal);
    if (pic.w != platform::kScreenWidth || pic.h != platform::kScreenHeight) fault("mugi.pcx: not 320 x 200");
    if (expected && (pic.px != expected->picture.px || pal.rgb != expected->pal.rgb))
      fault("mugi.pcx: reads back different from its source");
  } catch (const art_error& e) {
    fault(e.what());
  }
  if (faults == 0)
    std::cout << "make_assets: " << dir.string() << ": 40 sprites (" << packed << " packed, " << plain
              << " unpacked), eng.fnt and mugi.pcx are sound\n";
  return faults == 0 ? 0 : 1;
}

// The packer against pictures that stress it: long transparent runs, long literals,
// short and long gaps, transparency at the very end.
int self_test() {
  struct pattern {
    const char* what;
    int w, h;
    std::uint8_t (*pixel)(int i);
  };
  const pattern cases[] = {
      {"all transparent, runs longer than 255", 320, 40, [](int) { return std::uint8_t{0}; }},
      {"all opaque, literals longer than 255", 40, 20,
       [](int i) { return static_cast<std::uint8_t>(1 + i % 200); }},
      {"gaps of 1, 2 and 4 pixels", 30, 30,
       [](int i) {
         int k = i % 12;
         return static_cast<std::uint8_t>((k == 3 || k == 5 || k == 6 || k >= 8) ? 0 : 5);
       }},
      {"transparent at the end", 20, 10, [](int i) { return static_cast<std::uint8_t>(i < 150 ? 9 : 0); }},
      {"single pixels far apart", 64, 44,
       [](int i) { return static_cast<std::uint8_t>(i % 300 == 17 ? 200 : 0); }},
  };
  int faults = 0;
  for (const auto& c : cases) {
    image im = make_image(c.w, c.h);
    for (int i = 0; i < c.w * c.h; ++i) im.px[static_cast<std::size_t>(i)] = c.pixel(i);
    bool packed = false;
    auto bytes = sprite_file("test", im, &packed);
    auto back = read_sprite_file(bytes, c.what);
    bool ok = back.im.px == im.px && bytes.size() - 32 <= im.px.size();
    // no literal carries three transparent pixels in a row, nor ends on transparency
    if (packed) {
      auto stream = pack_pixels(im.px);
      for (std::size_t i = 0; i < stream.size();) {
        if (stream[i] != 0) {
          ++i;
          continue;
        }
        std::size_t m = stream[i + 1], zeros = 0;
        for (std::size_t k = 0; k < m; ++k) {
          zeros = stream[i + 2 + k] == 0 ? zeros + 1 : 0;
          if (zeros >= 3) ok = false;
        }
        if (m == 0 || stream[i + 1 + m] == 0) ok = false;
        i += 2 + m;
      }
    }
    std::cout << (ok ? "ok   " : "FAIL ") << c.what << (packed ? " (packed, " : " (plain, ")
              << bytes.size() - 32 << " of " << im.px.size() << " bytes)\n";
    if (!ok) ++faults;
  }
  return faults == 0 ? 0 : 1;
}

// ---- previews ----------------------------------------------------------------------------------------

constexpr std::uint8_t sheet_back = 2;
constexpr std::uint8_t label = 7;

void previews(const built& b, const fs::path& dir) {
  fs::create_directories(dir);
  // all sprites but the strips, with their numbers
  {
    const int scale_w = 3;
    image sheet = make_image(1, 1);
    int x = 4, y = 12, row_h = 0, width = 940;
    std::vector<std::pair<int, std::pair<int, int>>> places;
    for (int n = 0; n < 40; ++n) {
      if (skylance::is_strip(n)) continue;
      const image& s = b.sprites[static_cast<std::size_t>(n)];
      int w = s.w * scale_w + 8;
      if (x + w > width) {
        x = 4;
        y += row_h + 14;
        row_h = 0;
      }
      places.push_back({n, {x, y}});
      x += std::max(w, 24);
      row_h = std::max(row_h, s.h * scale_w);
    }
    sheet = make_image(width, y + row_h + 6, sheet_back);
    for (auto& [n, at] : places) {
      const image& s = b.sprites[static_cast<std::size_t>(n)];
      font_text(sheet, b.font, at.first + 4, at.second - 10, std::to_string(n), label);
      for (int j = 0; j < s.h * scale_w; ++j)
        for (int i = 0; i < s.w * scale_w; ++i) {
          std::uint8_t c = get(s, i / scale_w, j / scale_w);
          put(sheet, at.first + i, at.second + j, c ? c : std::uint8_t{1});
        }
    }
    write_png((dir / "sprites.png").string(), sheet, b.pal, 1);
  }
  // the strips twice side by side, to see the wrap
  {
    image st = make_image(640, 72 + 4, sheet_back);
    int y = 0;
    for (int n = 23; n <= 25; ++n) {
      blit(st, b.sprites[static_cast<std::size_t>(n)], 0, y);
      blit(st, b.sprites[static_cast<std::size_t>(n)], 320, y);
      y += b.sprites[static_cast<std::size_t>(n)].h;
    }
    write_png((dir / "strips.png").string(), st, b.pal, 2);
  }
  // the font
  {
    image f = make_image(8 * 44 + 16, 40, 1);
    for (int g = 0; g < 44; ++g)
      for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k)
          if (b.font[static_cast<std::size_t>(g * 8 + r)] & (0x80 >> k)) put(f, 8 + g * 8 + k, 4 + r, 7);
    font_text(f, b.font, 12, 16, "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG.", 6);
    font_text(f, b.font, 12, 28, "0123456789 =-/ SCORE 1234567", 9);
    write_png((dir / "font.png").string(), f, b.pal, 3);
  }
  write_png((dir / "picture.png").string(), b.picture, b.pal, 2);
  // a frame of play
  {
    image fr = b.picture;
    auto strip = [&](int n, int shift) {
      const image& s = b.sprites[static_cast<std::size_t>(n)];
      image r = s;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) put(r, x, y, get(s, (x + shift) % s.w, y));
      blit(fr, r, 0, skylance::strip_row(n - skylance::kFirstStrip, s.h));
    };
    strip(23, 50), strip(24, 100), strip(25, 200);
    auto spr = [&](int n, int x, int y, int rows = -1) {
      blit(fr, b.sprites[static_cast<std::size_t>(n)], x, y, rows);
    };
    // the heads-up display as the game draws it, its sprites without their last row
    auto heads_up = [&](int spare_lives, int energy, const char* score) {
      using namespace skylance;
      auto hud = [&](int n, int x, int y) { spr(n, x, y, b.sprites[static_cast<std::size_t>(n)].h - 1); };
      for (int i = 0; i < spare_lives; ++i) hud(kSpareLife, kSpareLifeX + kSpareLifeStep * i, kSpareLifeY);
      hud(kScorePicture, kScorePictureX, kScorePictureY);
      font_text(fr, b.font, kScoreX, kScoreY, score, kScoreColor);
      for (int i = 0; i < energy; ++i) hud(kEnergyCell, kEnergyCellX + kEnergyCellStep * i, kEnergyCellY);
    };
    heads_up(2, 6, "12340");
    spr(0, 40, 90);
    spr(10, 40 + b.sprites[0].w + 20, 96);
    spr(10, 40 + b.sprites[0].w + 60, 96);
    spr(1, 250, 40), spr(11, 230, 46);
    spr(2, 180, 150), spr(3, 280, 120), spr(5, 150, 60), spr(8, 270, 165), spr(15, 262, 165);
    spr(9, 200, 100), spr(4, 120, 135), spr(6, 95, 150), spr(7, 300, 78), spr(12, 140, 157);
    spr(14, 230, 180), spr(13, 110, 70);
    spr(18, 160, 20), spr(26, 70, 125), spr(27, 88, 128), spr(28, 140, 100), spr(29, 160, 102),
        spr(30, 182, 97);
    write_png((dir / "play.png").string(), fr, b.pal, 2);
    // a boss fight
    fr = b.picture;
    strip(23, 120), strip(24, 40), strip(25, 10);
    heads_up(1, 8, "5230");
    spr(0, 60, 110), spr(30, 60 + b.sprites[0].w + 10, 115), spr(31, 230, 70), spr(32, 210, 65),
        spr(33, 150, 90);
    spr(32, 120, 62), spr(20, 180, 140), spr(17, 60, 40), spr(19, 110, 30);
    write_png((dir / "boss.png").string(), fr, b.pal, 2);
    // every explosion frame in a row
    fr = b.picture;
    strip(23, 0), strip(24, 0), strip(25, 0);
    spr(35, 20, 60), spr(36, 90, 60), spr(37, 160, 60), spr(38, 230, 62);
    spr(17, 20, 10), spr(18, 60, 10), spr(19, 100, 10), spr(20, 140, 10), spr(34, 180, 18), spr(16, 200, 14);
    write_png((dir / "booms.png").string(), fr, b.pal, 2);
  }
  // the game-over screen
  {
    image g = make_image(320, 200, 1);
    for (const auto& l : skylance::kGameOverLines) font_text(g, b.font, l.x, l.y, l.text, l.color);
    write_png((dir / "gameover.png").string(), g, b.pal, 2);
  }
  // the palette, 16 by 16
  {
    image p = make_image(16, 16);
    for (int i = 0; i < 256; ++i) put(p, i % 16, i / 16, static_cast<std::uint8_t>(i));
    write_png((dir / "palette.png").string(), p, b.pal, 12);
  }
}

int usage() {
  std::cerr << "usage: make_assets --art DIR --out DIR [--preview DIR]\n"
               "       make_assets --check DIR\n"
               "       make_assets --self-test\n"
               "       make_assets --art DIR --icons DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string art_dir, out_dir, preview_dir, check_dir, icons_dir;
  if (argc == 2 && std::string(argv[1]) == "--self-test") return self_test();
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    if (a == "--art")
      art_dir = argv[++i];
    else if (a == "--out")
      out_dir = argv[++i];
    else if (a == "--preview")
      preview_dir = argv[++i];
    else if (a == "--check")
      check_dir = argv[++i];
    else if (a == "--icons")
      icons_dir = argv[++i];
    else
      return usage();
  }
  try {
    if (!check_dir.empty()) return check_data(check_dir, nullptr);
    if (!icons_dir.empty() && !art_dir.empty()) {
      write_icons(art_dir, icons_dir);
      return 0;
    }
    if (art_dir.empty() || out_dir.empty()) return usage();
    built b = build_all(art_dir);
    fs::create_directories(out_dir);
    for (std::size_t n = 0; n < kSpriteCount; ++n)
      write_file(fs::path(out_dir) / sprite_catalogue[n].file,
                 sprite_file(stem(sprite_catalogue[n].file), b.sprites[n], nullptr));
    write_file(fs::path(out_dir) / "eng.fnt", std::vector<std::uint8_t>(b.font.begin(), b.font.end()));
    write_file(fs::path(out_dir) / "mugi.pcx", pcx_file(b.picture, b.pal));
    if (check_data(out_dir, &b) != 0) return 1;
    if (!preview_dir.empty()) previews(b, preview_dir);
  } catch (const std::exception& e) {
    std::cerr << "make_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
