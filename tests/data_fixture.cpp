// SPDX-License-Identifier: MIT
#include "data_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "assets/sprite_files.h"
#include "base/program_end.h"

namespace fixture {

// Builds a set of made-up data files in memory, writes them to a temporary folder and lets tests
// run inside it. The builders return whole files as bytes, and write_data_folder stores them under
// the names the game opens. The folder classes change the current directory, which the whole
// process shares, and put the previous one back when they go, so they must end in the reverse
// order of their creation.
std::uint64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  for (std::string word; io >> word;) {
    if (word == "rchar:") {
      std::uint64_t n = 0;
      io >> n;
      // The count covers bytes handed over by read calls, cached or not, so earlier calls of this
      // function add to it as well.
      return n;
    }
  }
  return 0;
}

// The product w * h must equal the catalogue's pixel count. Strips have a fixed width; for the
// others the search goes down from the square root to the first divisor, which gives the squarest
// shape with h <= w. For 200 pixels it starts at 14 and stops at 10, giving 20 by 10. A prime
// count ends as a single row.
void sprite_size(int num, int& w, int& h) {
  const int p = skylance::sprite_catalogue[num].pixels;
  if (num >= 23 && num <= 25) {
    w = 320;
    h = p / 320;
    return;
  }
  h = static_cast<int>(std::sqrt(static_cast<double>(p)));
  while (p % h != 0) --h;
  w = p / h;
}

namespace {
// Low byte first, over bytes that must already exist: 320 becomes 0x40, 0x01.
void put16(std::vector<std::uint8_t>& out, std::size_t at, int v) {
  out[at] = static_cast<std::uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
}  // namespace

std::vector<std::uint8_t> sprite_file(int num, bool packed) {
  int w = 0, h = 0;
  sprite_size(num, w, h);
  std::vector<std::uint8_t> out(32, 0);
  // The limit of 23 includes the closing zero, so the name can't reach the packed flag in byte 23.
  std::snprintf(reinterpret_cast<char*>(out.data()), 23, "fixture%d", num);
  out[23] = packed ? 1 : 0;
  put16(out, 28, w);
  put16(out, 30, h);
  // A solid box in colour 16 + num over the middle half, transparent around.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (num >= 23 && num <= 25) {
        // Strips have no transparent pixels: bands 10 pixels wide cycle through three colours, 39,
        // 40 and 41 for sprite 23.
        pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(16 + num + (x / 10) % 3);
      } else if (x >= w / 4 && y >= h / 4 && x < w - w / 4 && y < h - h / 4) {
        pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(16 + num);
      }
  const std::vector<std::uint8_t> header = out;
  // Strips are stored plain even when packing is asked for, so the flag set above has to be
  // cleared.
  if (!packed || (num >= 23 && num <= 25)) {
    out[23] = 0;
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  }
  // A non-zero byte n stands for n transparent pixels; a zero byte is followed by a count and that
  // many colours. Five transparent pixels and three of colour 60 become 5, 0, 3, 60, 60, 60.
  // Counts fit one byte, so 300 transparent pixels become 255, 45.
  std::size_t i = 0;
  while (i < pixels.size()) {
    if (pixels[i] == 0) {
      std::size_t n = 0;
      while (i + n < pixels.size() && pixels[i + n] == 0 && n < 255) ++n;
      out.push_back(static_cast<std::uint8_t>(n));
      i += n;
    } else {
      std::size_t n = 0;
      while (i + n < pixels.size() && pixels[i + n] != 0 && n < 255) ++n;
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                 pixels.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    }
  }
  if (out.size() - 32 > pixels.size()) {  // packing would not pay: store it plain
    out = header;
    out[23] = 0;
    out.insert(out.end(), pixels.begin(), pixels.end());
  }
  return out;
}

// Each of the 40 glyphs takes 8 bytes, of which the eighth stays zero, as do the 32 bytes after
// the last glyph. Rows depend only on the low three bits of g, so glyphs 0 and 8 look the same.
std::vector<std::uint8_t> font_file() {
  std::vector<std::uint8_t> out(352, 0);
  for (int g = 0; g < 40; ++g) {
    for (int r = 0; r < 7; ++r)
      out[static_cast<std::size_t>(g * 8 + r)] = static_cast<std::uint8_t>(0x7E ^ (g & r));
  }
  return out;
}

std::vector<std::uint8_t> picture_file() {
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The header holds the last column and row, not the size: 319 and 199 mean 320 by 200.
  put16(out, 8, 319);
  put16(out, 10, 199);
  out[65] = 1;
  put16(out, 66, 320);
  for (int y = 0; y < 200; ++y) {
    // Each row: a run of its own colour (the row number's band), split into
    // runs of at most 63 pixels.
    const auto colour = static_cast<std::uint8_t>(32 + y / 10);
    // 320 pixels make five runs of 63 and one of 5. The count sits in the low six bits under 0xC0,
    // and runs end with their row.
    for (int left = 320; left > 0; left -= 63) {
      const int n = left < 63 ? left : 63;
      out.push_back(static_cast<std::uint8_t>(0xC0 | n));
      out.push_back(colour);
    }
  }
  out.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    out.push_back(static_cast<std::uint8_t>(i));
    out.push_back(static_cast<std::uint8_t>(255 - i));
    // The third component wraps every 64 entries: 63 gives 252, 64 gives 0.
    out.push_back(static_cast<std::uint8_t>((i * 4) & 0xFF));
  }
  return out;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string bad_file_line(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  // Stays -1 if f returns normally, so the status check below fails then too.
  int status = -1;
  std::string message;
  try {
    f();
  } catch (const skylance::ProgramEnd& e) {
    status = e.status;
    message = e.message;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1) << "the program did not end for a bad file";
  const std::string said = "skylance: ";
  EXPECT_EQ(err, said + message + "\n");
  // The line feed at the end stays in the returned text, so callers must allow for it.
  return err.rfind(said, 0) == 0 ? err.substr(said.size()) : err;
}

std::string write_data_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "skylance-data-XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on pattern is the real path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  for (int num = 0; num < 40; ++num) {
    // Odd numbers ask for packing, so a loader meets both forms in one set.
    write_file(pattern + "/" + skylance::sprite_catalogue[num].file, sprite_file(num, num % 2 == 1));
  }
  write_file(pattern + "/eng.fnt", font_file());
  write_file(pattern + "/mugi.pcx", picture_file());
  return pattern;
}

void remove_folder(const std::string& path) { std::filesystem::remove_all(path); }

loaded_data_set::loaded_data_set() : path_(write_data_folder()) {
  // make_pattern runs with the new folder as current directory; the previous one is back when the
  // constructor ends, while the sprites stay loaded.
  in_folder here(path_);
  skylance::make_pattern();
}

loaded_data_set::~loaded_data_set() {
  skylance::release_patterns();
  remove_folder(path_);
}

scratch_folder::scratch_folder() : previous_(std::filesystem::current_path().string()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "skylance-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

scratch_folder::~scratch_folder() {
  // Leaves the folder before deleting it. The error code overload keeps a failed removal from
  // throwing out of the destructor.
  std::filesystem::current_path(previous_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The old directory is noted before the change. If dir can't be entered this throws, and the
// current directory is still the old one.
in_folder::in_folder(const std::string& dir) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

in_folder::~in_folder() { std::filesystem::current_path(previous_); }

}  // namespace fixture
