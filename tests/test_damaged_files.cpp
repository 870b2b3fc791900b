// SPDX-License-Identifier: MIT
// Every data file of the game damaged in turn, each in five ways, under the
// real program on the headless runner: the run ends with status 1 and one
// line on the standard error that names the damaged file, nothing on the
// standard output and no sanitizer report. The exceptions are two pictures
// that the game has rules for, so that they play on, cleanly: one whose
// pixel data was cut short (the rest of the picture is filled with colour
// 255, the palette taken from the last 768 bytes there are), and one whose
// last row is below 0 (no row is decoded).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "assets/sprite_files.h"
#include "gtest/gtest.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

enum class damage { missing, empty, cut_in_header, cut_in_pixels, impossible_size };

const char* damage_name(damage d) {
  switch (d) {
    case damage::missing:
      return "missing";
    case damage::empty:
      return "empty";
    case damage::cut_in_header:
      return "cut inside the header";
    case damage::cut_in_pixels:
      return "cut inside the pixels";
    case damage::impossible_size:
      return "impossible sizes";
  }
  return "?";
}

constexpr damage kDamages[] = {damage::missing, damage::empty, damage::cut_in_header, damage::cut_in_pixels,
                               damage::impossible_size};

enum class file_kind { sprite, font, picture };

struct data_file {
  std::string name;
  file_kind kind;
};

std::vector<data_file> all_data_files() {
  std::vector<data_file> files;
  for (const skylance::catalogue_entry& e : skylance::sprite_catalogue)
    files.push_back({e.file, file_kind::sprite});
  files.push_back({"eng.fnt", file_kind::font});
  files.push_back({"mugi.pcx", file_kind::picture});
  return files;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  const std::string text = fixture::read_file(path.string());
  return {text.begin(), text.end()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put_le16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A font is 44 glyphs of 8 bytes with no header and no size field: its
// "header" cut ends inside the first glyph, its pixel cut inside the last,
// and it has no sizes that could be impossible.
bool applies(const data_file& f, damage d) {
  return !(f.kind == file_kind::font && d == damage::impossible_size);
}

// A picture cut inside its pixel data loads by the picture's own rule, and
// so does one whose last column and row are below 0 (no row is decoded).
bool still_loads(const data_file& f, damage d) {
  return f.kind == file_kind::picture && (d == damage::cut_in_pixels || d == damage::impossible_size);
}

// The damaged bytes of a file; `remove` when the file is to be removed.
void damage_bytes(const data_file& f, damage d, std::vector<std::uint8_t>& bytes, bool& remove) {
  remove = false;
  switch (d) {
    case damage::missing:
      remove = true;
      return;
    case damage::empty:
      bytes.clear();
      return;
    case damage::cut_in_header: {
      const std::size_t header = f.kind == file_kind::sprite ? 32 : f.kind == file_kind::picture ? 128 : 8;
      bytes.resize(header / 2 + 1);
      return;
    }
    case damage::cut_in_pixels:
      if (f.kind == file_kind::sprite) {
        bytes.resize(32 + (bytes.size() - 32) / 2);
      } else if (f.kind == file_kind::picture) {
        // Half of the pixel data is left; the palette at the end is gone.
        bytes.resize(128 + (bytes.size() - 128 - 769) / 2);
      } else {
        bytes.resize(bytes.size() - 1);
      }
      return;
    case damage::impossible_size:
      if (f.kind == file_kind::sprite) {
        // 32767 by 32767: the product's low 16 bits are 1.
        put_le16(bytes, 28, 0x7FFF);
        put_le16(bytes, 30, 0x7FFF);
      } else if (f.kind == file_kind::picture) {
        // Last column and last row -1: a picture without a single row.
        put_le16(bytes, 8, 0xFFFF);
        put_le16(bytes, 10, 0xFFFF);
      }
      return;
  }
}

using fixture::program_result;

// The runner in `dir` for 50 presentations, its outputs captured in files
// beside the data folder.
program_result run_runner(const fs::path& dir) {
  return fixture::run_runner({"--data", dir.string(), "--frames", "50"}, dir.string());
}

bool has_sanitizer_report(const std::string& text) {
  return text.find("Sanitizer") != std::string::npos || text.find("runtime error") != std::string::npos;
}

struct damage_case {
  data_file file;
  damage how;
  program_result result;
};

class DamagedDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = SKYLANCE_DATA_DIR;
    for (const data_file& f : all_data_files()) {
      if (!fs::is_regular_file(source_ / f.name)) GTEST_SKIP() << "no built data files in " << source_;
    }
    std::string tmpl = (fs::temp_directory_path() / "skylance-damaged-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    work_ = tmpl;
  }
  void TearDown() override {
    if (!work_.empty()) {
      std::error_code ec;
      fs::remove_all(work_, ec);
    }
  }

  // A copy of the real data folder with one file damaged (or none), run.
  program_result run_with(const std::string& folder, const data_file* f, damage how) {
    const fs::path dir = work_ / folder;
    fs::copy(source_, dir, fs::copy_options::recursive);
    if (f != nullptr) {
      std::vector<std::uint8_t> bytes = read_bytes(dir / f->name);
      bool remove = false;
      damage_bytes(*f, how, bytes, remove);
      if (remove) {
        fs::remove(dir / f->name);
      } else {
        write_bytes(dir / f->name, bytes);
      }
    }
    program_result r = run_runner(dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return r;
  }

  // Every file of the kind, damaged in every way that applies to it, each
  // case a process of its own, side by side; then each case's outcome.
  void damage_every(file_kind kind) {
    std::vector<damage_case> cases;
    for (const data_file& f : all_data_files()) {
      if (f.kind != kind) continue;
      for (damage d : kDamages) {
        if (applies(f, d)) cases.push_back({f, d, {}});
      }
    }

    std::atomic<std::size_t> next{0};
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 16u);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers; ++w) {
      pool.emplace_back([&] {
        for (std::size_t i = next++; i < cases.size(); i = next++) {
          cases[i].result = run_with("case" + std::to_string(i), &cases[i].file, cases[i].how);
        }
      });
    }
    for (std::thread& t : pool) t.join();

    for (const damage_case& c : cases) {
      SCOPED_TRACE(c.file.name + ", " + damage_name(c.how));
      const program_result& r = c.result;
      ASSERT_TRUE(r.ran) << "cannot start " << SKYLANCE_RUN_EXE;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(has_sanitizer_report(r.err) || has_sanitizer_report(r.out)) << r.err;
      if (still_loads(c.file, c.how)) {
        EXPECT_EQ(r.status, 0) << "stderr: " << r.err;
        EXPECT_EQ(r.err, "");
        continue;
      }
      EXPECT_EQ(r.status, 1) << "stderr: " << r.err;
      const std::string prefix = "skylance-run: " + c.file.name + ": ";
      const bool one_line =
          !r.err.empty() && r.err.back() == '\n' && std::count(r.err.begin(), r.err.end(), '\n') == 1;
      EXPECT_TRUE(one_line && r.err.rfind(prefix, 0) == 0 && r.err.size() > prefix.size() + 1)
          << "stderr: \"" << r.err << "\"";
    }
  }

  fs::path source_;
  fs::path work_;
};

TEST_F(DamagedDataFiles, TheUndamagedFolderRunsCleanly) {
  const program_result r = run_with("whole", nullptr, damage::missing);
  ASSERT_TRUE(r.ran) << "cannot start " << SKYLANCE_RUN_EXE;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(DamagedDataFiles, EachSpriteFileDamagedInEachWayEndsWithOneLineNamingIt) {
  damage_every(file_kind::sprite);
}

TEST_F(DamagedDataFiles, TheFontDamagedInEachWayEndsWithOneLineNamingIt) { damage_every(file_kind::font); }

TEST_F(DamagedDataFiles, ThePictureDamagedInEachWayEndsWithOneLineNamingIt) {
  damage_every(file_kind::picture);
}

}  // namespace
