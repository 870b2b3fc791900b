#include "platform/sdl/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/say.h"
#include "platform/common/user_folders.h"
#include "platform/sdl/settings_place.h"

namespace platform::settings_file {
namespace {

namespace fs = std::filesystem;

struct File {
  bool read = false;
  fs::path path;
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
    skylance::say("the settings are not kept: %s", user_folders::kNone);
    return;
  }
  std::error_code ec;
  if (!fs::exists(f.path, ec)) return;
  if (!fs::is_regular_file(f.path, ec)) {
    skylance::say("%s: not a regular file; the settings are the defaults", f.path.c_str());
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
    skylance::say("%s: %s (left out)", f.path.c_str(), problems[i].c_str());
  if (problems.size() > kNamed)
    skylance::say("%s: %zu more lines that do not fit left out", f.path.c_str(), problems.size() - kNamed);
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
  const std::string text = settings::format(f.now);
  fs::path fresh;
  std::FILE* out = settings_place::create_beside(f.path, fresh);
  bool ok = out != nullptr;
  if (ok) {
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    ok = std::fflush(out) == 0 && ok;
    ok = settings_place::write_through(out) && ok;
    ok = std::fclose(out) == 0 && ok;
  }
  if (ok) ok = std::rename(fresh.c_str(), f.path.c_str()) == 0;
  if (!ok) {
    skylance::say("cannot write the settings %s: %s", f.path.c_str(), std::strerror(errno));
    if (!fresh.empty()) std::remove(fresh.c_str());
    return;
  }
  f.stored = f.now;
}

}  // namespace platform::settings_file
