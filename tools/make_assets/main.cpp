// SPDX-License-Identifier: MIT
// make_assets: builds the game's 40 sprite files, "eng.fnt" and "mugi.pcx" from assets/art.
//
//   make_assets --art DIR --out DIR [--preview DIR]   build (and optionally write PNG previews)
//   make_assets --check DIR                            check the data files in DIR
//   make_assets --self-test                            try the sprite packer on hard cases
//   make_assets --art DIR --icons DIR                  the program's icon (icons.h)
//   make_assets --list [FILE]                          the names of the data files, one a line,
//                                                      from the catalogue (on the standard output)
//   make_assets --art DIR --out DIR --list FILE        build, then write the list the build installs
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>

#include "art.h"
#include "base/say.h"
#include "icons.h"

namespace fs = std::filesystem;
using namespace art;

namespace {

// Cuts at the first dot, so "a.b.c" gives "a". A name without a dot comes back whole, because
// substr takes npos as "to the end".
std::string stem(const char* file) {
  std::string s = file;
  return s.substr(0, s.find('.'));
}

// The bytes go to a sibling file first and take the real name only once written, so a failed write
// throws with the old file at p still in place.
void write_file(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  fs::path tmp = p;
  // Appends to the file name itself, with no separator, so the temporary file sits in the same
  // folder and the rename stays within one file system.
  tmp += ".new";
  {
    // The block around this stream matters: its end flushes and closes the file before the rename
    // below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw art_error(p.string() + ": cannot be written");
  }
  fs::rename(tmp, p);
}

// Gathers everything in memory and writes nothing. The palette has to come first, because the
// legend, the sprites and the picture are all read or painted against it.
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
    // The first source found wins: a drawn grid hides a blast section of the same name, and a
    // blast section hides a ground section.
    if (fs::exists(grid))
      im = read_grid_sprite(grid.string(), b.pal, legend);
    else if (blasts.sections.count(name))
      im = paint_blast(blasts, b.pal, name);
    else if (ground.sections.count(name))
      im = paint_strip(ground, b.pal, name);
    else
      throw art_error(std::string(sprite_catalogue[n].file) + ": no source (sprites/" + name + ".txt, [" +
                      name + "] in blasts.txt or ground.txt)");
    // Only the product is compared here, so 16 x 20 and 20 x 16 would both pass for 320 pixels.
    // Strips get a width check of their own below.
    if (im.w * im.h != sprite_catalogue[n].pixels)
      throw art_error(std::string(sprite_catalogue[n].file) + ": " + std::to_string(im.w) + " x " +
                      std::to_string(im.h) + " is " + std::to_string(im.w * im.h) +
                      " pixels; the game expects " + std::to_string(sprite_catalogue[n].pixels));
    if (skylance::is_strip(static_cast<int>(n)) && im.w != skylance::kStripWidth)
      throw art_error(std::string(sprite_catalogue[n].file) + ": a ground strip must be 320 pixels wide");
    // The index is the catalogue's, and check_sprite and main rely on that when they pair an image
    // with its file name.
    b.sprites[n] = im;
  }
  b.picture = paint_picture(scene, b.pal, art_dir.string(), b.font);
  return b;
}

// The faults found in a folder of data files, each reported as it is found.
struct data_faults {
  // Every fault raises this, and check_data turns it into the exit status.
  int count = 0;
  int packed = 0;  // sprite files written packed, and plain
  int plain = 0;
  // Reporting does not throw, so a check can carry on and name several faults in one run.
  void operator()(const std::string& m) {
    skylance::say("%s", m.c_str());
    ++count;
  }
};

// One sprite file, read back the way the game reads it.
void check_sprite(const fs::path& dir, std::size_t n, const built* expected, data_faults& fault) {
  // expected is null when a folder is checked on its own. The comparison with the sources is then
  // skipped and only the format rules apply.
  const std::string file = sprite_catalogue[n].file;
  const auto pixels = static_cast<std::size_t>(sprite_catalogue[n].pixels);
  auto bytes = read_file((dir / file).string());
  if (bytes.size() >= 32) {  // the size first: a wrong one spoils the decoding too
    // Width and height are signed 16-bit values, low byte first: bytes 0x40 0x01 give 64 + 256 =
    // 320.
    int w = static_cast<std::int16_t>(bytes[28] | bytes[29] << 8);
    int h = static_cast<std::int16_t>(bytes[30] | bytes[31] << 8);
    if (w * h != sprite_catalogue[n].pixels) {
      fault(file + ": header gives " + std::to_string(w) + " x " + std::to_string(h) + ", not " +
            std::to_string(pixels) + " pixels");
      // Leaves before decoding, so a wrong size is reported once and the file counts as neither
      // packed nor plain.
      return;
    }
  }
  auto s = read_sprite_file(bytes, file);
  // Code 1 marks a packed file. The 32 taken off the size below is the header, leaving the length
  // of the pixel data.
  if (s.code == 1) {
    ++fault.packed;
    if (bytes.size() - 32 > pixels) fault(file + ": packed stream is longer than the pixels it holds");
  } else {
    ++fault.plain;
    if (bytes.size() - 32 != pixels) fault(file + ": unpacked data is not exactly one byte a pixel");
  }
  const int num = static_cast<int>(n);
  if (skylance::is_strip(num)) {
    if (s.w != skylance::kStripWidth) fault(file + ": a ground strip must be 320 wide");
    // Colour 0 is the transparent one, so a single 0 anywhere in a strip is a fault.
    if (std::find(s.im.px.begin(), s.im.px.end(), 0) != s.im.px.end())
      fault(file + ": a ground strip has a transparent pixel");
  }
  // the heads-up display leaves out the last row
  if (num == skylance::kEnergyTrack || num == skylance::kEnergyCell || num == skylance::kSpareLife) {
    // Stops at the first coloured pixel, so the row is reported once however many pixels it holds.
    for (int x = 0; x < s.w; ++x)
      if (get(s.im, x, s.h - 1) != 0) {
        fault(file + ": the last row is not shown in play, so it should stay empty");
        break;
      }
  }
  if (expected && s.im.px != expected->sprites[n].px) fault(file + ": reads back different from its source");
}

// The font and the picture.
void check_font_and_picture(const fs::path& dir, const built* expected, data_faults& fault) {
  auto font = read_file((dir / "eng.fnt").string());
  if (font.size() != skylance::kFontBytes)
    fault("eng.fnt: " + std::to_string(font.size()) + " bytes, not " + std::to_string(skylance::kFontBytes));
  // The four-iterator form of std::equal also compares lengths, so a font of the wrong size is
  // never read past its end. It is simply reported as different too.
  if (expected && !std::equal(font.begin(), font.end(), expected->font.begin(), expected->font.end()))
    fault("eng.fnt: differs from its source");
  palette pal;
  // Fills pal as well as the pixels, because equal pixel indices with another palette would still
  // show a different picture.
  auto pic = read_pcx_file(read_file((dir / "mugi.pcx").string()), "mugi.pcx", &pal);
  if (pic.w != platform::kScreenWidth || pic.h != platform::kScreenHeight) fault("mugi.pcx: not 320 x 200");
  if (expected && (pic.px != expected->picture.px || pal.rgb != expected->pal.rgb))
    fault("mugi.pcx: reads back different from its source");
}

// Reads the data files back the way the game does and checks what the game relies on.
int check_data(const fs::path& dir, const built* expected) {
  // Shared by all the checks below, so its packed and plain totals cover the whole folder when
  // they are tested after the loop.
  data_faults fault;
  for (std::size_t n = 0; n < kSpriteCount; ++n) {
    try {
      // Each sprite has its own try, so one unreadable file costs one fault and the remaining
      // sprites are still checked.
      check_sprite(dir, n, expected, fault);
    } catch (const art_error& e) {
      fault(e.what());
    }
  }
  // With only one kind present, the reader's other branch would not be exercised by these files.
  if (fault.packed == 0 || fault.plain == 0) fault("both packed and unpacked sprite files should be in use");
  try {
    check_font_and_picture(dir, expected, fault);
  } catch (const art_error& e) {
    fault(e.what());
  }
  if (fault.count == 0)
    std::cout << "make_assets: " << dir.string() << ": " << kSpriteCount << " sprites (" << fault.packed
              << " packed, " << fault.plain << " unpacked), eng.fnt and mugi.pcx are sound\n";
  return fault.count == 0 ? 0 : 1;
}

// The packer against pictures that stress it: long transparent runs, long literals,
// short and long gaps, transparency at the very end.
int self_test() {
  struct pattern {
    const char* what;
    int w, h;
    // A plain function pointer is enough, since the patterns below are lambdas without captures. i
    // counts pixels row by row from the top left.
    std::uint8_t (*pixel)(int i);
  };
  // The sizes force the hard cases: 320 x 40 is one run of 12800 transparent pixels, the second
  // case has 800 pixels and never a 0, and the fourth has 150 opaque pixels followed by 50
  // transparent ones.
  const pattern cases[] = {
      {"all transparent, runs longer than 255", 320, 40, [](int) { return std::uint8_t{0}; }},
      {"all opaque, literals longer than 255", 40, 20,
       [](int i) { return static_cast<std::uint8_t>(1 + i % 200); }},
      {"gaps of 1, 2 and 4 pixels", 30, 30,
       [](int i) {
         // Within each 12 pixels, 3 is a gap of one, 5 and 6 a gap of two, and 8 to 11 a gap of
         // four.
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
    // Two promises at once: the pixels survive the round trip, and the stored data is never larger
    // than one byte a pixel.
    bool ok = back.im.px == im.px && bytes.size() - 32 <= im.px.size();
    // no literal carries three transparent pixels in a row, nor ends on transparency
    if (packed) {
      // Packs the same pixels again to get the bare stream, without the file header, for the walk
      // below.
      auto stream = pack_pixels(im.px);
      for (std::size_t i = 0; i < stream.size();) {
        // A non-zero byte stands alone. A zero opens a literal, followed by its length m and then
        // m pixels, so 0 2 5 5 is one step of four bytes.
        if (stream[i] != 0) {
          ++i;
          continue;
        }
        std::size_t m = stream[i + 1], zeros = 0;
        for (std::size_t k = 0; k < m; ++k) {
          zeros = stream[i + 2 + k] == 0 ? zeros + 1 : 0;
          if (zeros >= 3) ok = false;
        }
        // The test for m == 0 must come first: stream[i + 1 + m] is the literal's last pixel only
        // when there is one, otherwise it is the length byte itself.
        if (m == 0 || stream[i + 1 + m] == 0) ok = false;
        i += 2 + m;
      }
    }
    std::cout << (ok ? "ok   " : "FAIL ") << c.what << (packed ? " (packed, " : " (plain, ")
              << bytes.size() - 32 << " of " << im.px.size() << " bytes)\n";
    if (!ok) ++faults;
  }
  // The contrast checker's own faults join the count, so either part can fail the run.
  faults += contrast_self_test();
  return faults == 0 ? 0 : 1;
}

// The data files' names, one a line, as the catalogue lists them: what the
// build installs and the package must hold.
std::string data_file_list() {
  std::string text;
  for (const char* name : skylance::data_files) text.append(name).append("\n");
  return text;
}

// Goes through write_file, so the list also appears under its name only when written.
void write_list(const fs::path& p) {
  const std::string text = data_file_list();
  write_file(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Prints to the error stream, away from any list on standard output, and returns 2 so that a wrong
// command line can be told from a failed run, which gives 1.
int usage() {
  std::cerr << "usage: make_assets --art DIR --out DIR [--preview DIR]\n"
               "       make_assets --check DIR\n"
               "       make_assets --contrast DIR [--proof PNG_DIR [--before OLD_DIR]]\n"
               "       make_assets --self-test\n"
               "       make_assets --art DIR --icons DIR\n"
               "       make_assets --list [FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  skylance::set_program_name("make_assets");
  std::string art_dir, out_dir, preview_dir, check_dir, contrast_dir, proof_dir, before_dir, icons_dir,
      list_file;
  // The two modes without a value are taken here, because the loop below demands a value after
  // every option.
  if (argc == 2 && std::string(argv[1]) == "--self-test") return self_test();
  if (argc == 2 && std::string(argv[1]) == "--list") {
    std::fputs(data_file_list().c_str(), stdout);
    // The flush makes a failed write, such as one to a full disk, show up in the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::pair<const char*, std::string*> options[] = {
      {"--art", &art_dir},       {"--out", &out_dir},           {"--preview", &preview_dir},
      {"--check", &check_dir},   {"--contrast", &contrast_dir}, {"--proof", &proof_dir},
      {"--before", &before_dir}, {"--icons", &icons_dir},       {"--list", &list_file}};
  // Options come in pairs and in any order. An unknown name or a missing value ends in usage, and
  // a repeated option keeps its last value.
  for (int i = 1; i < argc; ++i) {
    if (i + 1 >= argc) return usage();
    std::string* value = nullptr;
    for (const auto& [name, dir] : options)
      if (std::string(argv[i]) == name) value = dir;
    if (!value) return usage();
    *value = argv[++i];
  }
  try {
    // The modes are tried in this order and the first that fits wins, so --check given together
    // with --art and --out only checks.
    if (!check_dir.empty()) return check_data(check_dir, nullptr);
    if (!contrast_dir.empty()) return check_contrast(contrast_dir, proof_dir, before_dir);
    if (!icons_dir.empty() && !art_dir.empty()) {
      write_icons(art_dir, icons_dir);
      return 0;
    }
    // Reached with a file name but no folders, this writes the list without building anything.
    if (!list_file.empty() && art_dir.empty() && out_dir.empty()) {
      write_list(list_file);
      return 0;
    }
    if (art_dir.empty() || out_dir.empty()) return usage();
    // Built completely before the output folder is created, so a mistake in the art sources leaves
    // that folder untouched.
    built b = build_all(art_dir);
    fs::create_directories(out_dir);
    for (std::size_t n = 0; n < kSpriteCount; ++n)
      write_file(fs::path(out_dir) / sprite_catalogue[n].file,
                 sprite_file(stem(sprite_catalogue[n].file), b.sprites[n], nullptr));
    write_file(fs::path(out_dir) / skylance::kFontFile,
               std::vector<std::uint8_t>(b.font.begin(), b.font.end()));
    write_file(fs::path(out_dir) / skylance::kPictureFile, pcx_file(b.picture, b.pal));
    // Reads the files just written and compares them with the images in memory. The list and the
    // previews follow only when this passes.
    if (check_data(out_dir, &b) != 0) return 1;
    if (!list_file.empty()) {
      write_list(list_file);
    }
    if (!preview_dir.empty()) write_previews(b, preview_dir);
  } catch (const std::exception& e) {
    skylance::say("%s", e.what());
    return 1;
  }
  return 0;
}
