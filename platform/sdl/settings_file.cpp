// SPDX-License-Identifier: MIT
#include "platform/sdl/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A settings file is a few hundred bytes: no more than this is read.
constexpr std::size_t kMostBytes = 64 * 1024;

struct File {
  bool read = false;
  bool found = false;     // there was a file (else this is the first start, or a new folder)
  bool too_long = false;  // longer than kMostBytes: read in part, so never written over
  fs::path path;
  std::string name;           // the path as UTF-8 text, for messages
  std::string text;           // what the file holds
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
  f.found = true;
  if (!fs::is_regular_file(f.path, ec)) {
    skylance::say("%s: not a regular file; the settings are the defaults", f.name.c_str());
    f.too_long = true;  // nothing to write over either
    return;
  }
  std::ifstream in(f.path, std::ios::binary);
  std::vector<char> buffer(kMostBytes + 1);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  f.text.assign(buffer.data(), static_cast<std::size_t>(in.gcount()));
  if (f.text.size() > kMostBytes) {
    f.text.resize(kMostBytes);
    f.text.resize(f.text.rfind('\n') == std::string::npos ? 0 : f.text.rfind('\n') + 1);  // whole lines
    f.too_long = true;
    skylance::say(
        "%s: longer than %zu KiB: only its first lines are read, and the game will not write over it",
        f.name.c_str(), kMostBytes / 1024);
  }
  std::vector<std::string> problems;
  settings::parse(f.text, &f.now, &problems);
  // The first few bad lines named; of a file that is no settings file at
  // all (a picture, say) the rest only counted.
  for (const std::string& line : settings::report(problems))
    skylance::say("%s: %s", f.name.c_str(), line.c_str());
  for (const std::string& note : bindings::keys_taken(f.now.keys))
    skylance::say("%s: %s", f.name.c_str(), note.c_str());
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

bool first_start() {
  current();
  return !file().found;
}

void save() {
  File& f = file();
  if (!f.read || f.path.empty() || f.too_long || f.now == f.stored) return;
  std::error_code ec;
  fs::create_directories(f.path.parent_path(), ec);
  // Written whole beside it, on the disk, then renamed over it
  // (platform/common/os.h); the player's own lines kept.
  const std::string text = f.found ? settings::update(f.text, f.stored, f.now) : settings::format(f.now);
  std::string why;
  if (!os::write_atomically(f.name, text, why)) {
    skylance::say("cannot write the settings %s", why.c_str());
    return;
  }
  f.found = true;
  f.text = text;
  f.stored = f.now;
}

}  // namespace platform::settings_file
