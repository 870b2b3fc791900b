#include "platform/sdl/settings_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::settings_file {
namespace {

namespace fs = std::filesystem;

struct File {
  bool read = false;
  std::string path;           // UTF-8
  settings::Settings stored;  // what the file holds (or would, where it is missing)
  settings::Settings now;
};

File& file() {
  static File f;
  return f;
}

std::string settings_path() {
  const std::string folder = os::config_folder();
  return folder.empty() ? folder : skylance::utf8_text(skylance::utf8_path(folder) / "settings");
}

void read_file(File& f) {
  f.path = settings_path();
  if (f.path.empty()) return;
  const fs::path path = skylance::utf8_path(f.path);
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  if (!fs::is_regular_file(path, ec)) {
    std::fprintf(stderr, "Skylance: %s: not a regular file; the settings are the defaults\n", f.path.c_str());
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A settings file is a few hundred bytes: read no more than 64 KiB.
  std::vector<char> buffer(64 * 1024);
  in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  text.write(buffer.data(), in.gcount());
  std::vector<std::string> problems;
  settings::parse(text.str(), &f.now, &problems);
  for (const std::string& p : problems)
    std::fprintf(stderr, "Skylance: %s: %s (left out)\n", f.path.c_str(), p.c_str());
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
  fs::create_directories(skylance::utf8_path(f.path).parent_path(), ec);
  std::string why;
  if (!os::write_atomically(f.path, settings::format(f.now), why)) {
    std::fprintf(stderr, "Skylance: cannot write the settings %s\n", why.c_str());
    return;
  }
  f.stored = f.now;
}

}  // namespace platform::settings_file
