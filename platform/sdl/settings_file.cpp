// SPDX-License-Identifier: MIT
#include "platform/sdl/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/say.h"
#include "base/utf8_path.h"
#include "platform/common/os.h"
#include "platform/sdl/settings_place.h"

namespace platform::settings_file {
namespace {

namespace fs = std::filesystem;

struct File {
  bool read = false;
  fs::path path;
  std::string name;           // the path as UTF-8 text, for messages
  settings::Settings stored;  // what the file holds (or would, where it is missing)
  settings::Settings now;
};

File& file() {
  static File f;
  return f;
}

void read_file(File& f) {
  f.path = settings_place::settings_path();
  if (f.path.empty()) {
    skylance::say("the settings are not kept: %s", os::no_user_folder());
    return;
  }
  f.name = skylance::utf8_text(f.path);
  std::error_code ec;
  if (!fs::exists(f.path, ec)) return;
  if (!fs::is_regular_file(f.path, ec)) {
    skylance::say("%s: not a regular file; the settings are the defaults", f.name.c_str());
    return;
  }
  std::ifstream in(f.path, std::ios::binary);
  std::ostringstream text;
  // A settings file is a few hundred bytes: read no more than 64 KiB.
  std::vector<char> buffer(64 * 1024);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  text.write(buffer.data(), in.gcount());
  std::vector<std::string> problems;
  settings::parse(text.str(), &f.now, &problems);
  // The first few bad lines named; of a file that is no settings file at
  // all (a picture, say) the rest only counted.
  constexpr std::size_t kNamed = 5;
  for (std::size_t i = 0; i < problems.size() && i < kNamed; ++i)
    skylance::say("%s: %s (left out)", f.name.c_str(), problems[i].c_str());
  if (problems.size() > kNamed)
    skylance::say("%s: %zu more lines that do not fit left out", f.name.c_str(), problems.size() - kNamed);
  f.stored = f.now;
}

}  // namespace

settings::Settings& current() {
  File& f = file();
  if (!f.read) {
    f.read = true;
    read_file(f);
  }
  return f.now;
}

void save() {
  File& f = file();
  if (!f.read || f.path.empty() || f.now == f.stored) return;
  std::error_code ec;
  fs::create_directories(f.path.parent_path(), ec);
  // Written whole beside it, on the disk, then renamed over it
  // (platform/common/os.h).
  std::string why;
  if (!os::write_atomically(f.name, settings::format(f.now), why)) {
    skylance::say("cannot write the settings %s", why.c_str());
    return;
  }
  f.stored = f.now;
}

}  // namespace platform::settings_file
