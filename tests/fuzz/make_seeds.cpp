// SPDX-License-Identifier: MIT
// Makes the fuzz targets' seed inputs from the game's own data files:
//   fuzz_make_seeds DATA_DIR OUT_DIR
// writes OUT_DIR/sprite/<file> (sprite number, then the file),
// OUT_DIR/pcx/mugi.pcx and OUT_DIR/font/eng.fnt (text at (261, 8), then the
// font). Files that are not there are left out.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/sprite_files.h"

namespace fs = std::filesystem;

namespace {

bool read(const fs::path& p, std::vector<char>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

void write(const fs::path& p, const std::vector<char>& prefix, const std::vector<char>& body) {
  std::ofstream out(p, std::ios::binary);
  out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const fs::path data = argv[1];
  const fs::path out = argv[2];
  for (const char* d : {"sprite", "pcx", "font"}) fs::create_directories(out / d);
  std::vector<char> body;
  for (int num = 0; num < 40; ++num) {
    const char* name = skylance::sprite_catalogue[num].file;
    if (read(data / name, body)) write(out / "sprite" / name, {static_cast<char>(num)}, body);
  }
  if (read(data / "mugi.pcx", body)) write(out / "pcx" / "mugi.pcx", {}, body);
  if (read(data / "eng.fnt", body)) {
    const std::string text = "12345678";
    std::vector<char> prefix = {5, 1, 8, 0, 9, static_cast<char>(text.size())};
    prefix.insert(prefix.end(), text.begin(), text.end());
    write(out / "font" / "eng.fnt", prefix, body);
  }
  return 0;
}
