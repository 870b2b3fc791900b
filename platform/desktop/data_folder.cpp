// SPDX-License-Identifier: MIT
#include "platform/desktop/data_folder.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "assets/sprite_catalogue.h"
#include "base/shown_text.h"
#include "base/utf8_path.h"

namespace desktop {

namespace fs = std::filesystem;

std::vector<fs::path> data_folders(const search_start& from) {
  // A named folder is the only candidate: if it lacks the files, the search fails instead of
  // quietly starting with other data.
  if (!from.data_option.empty()) return {skylance::utf8_path(from.data_option)};
#ifdef _WIN32
  std::vector<fs::path> folders;
  if (!from.program_folder.empty()) folders.push_back(from.program_folder);
  folders.push_back(from.current);
  if (!from.data_variable.empty()) folders.push_back(skylance::utf8_path(from.data_variable));
#else
  std::vector<fs::path> folders{from.current};
  if (!from.data_variable.empty()) folders.push_back(skylance::utf8_path(from.data_variable));
  if (!from.program_folder.empty()) {
    // Removes the ".." by text alone, without touching the disk: /usr/games gives
    // /usr/share/skylance, which also reads better in the message listing the folders.
    folders.push_back((from.program_folder / ".." / "share" / "skylance").lexically_normal());
    folders.push_back(from.program_folder / "data");
  }
#endif
  return folders;
}

bool holds_data(const fs::path& dir) {
  std::error_code ec;
  // The error_code form does not throw, so a missing folder or one that may not be read simply
  // counts as not holding the data.
  for (const char* name : {skylance::sprite_catalogue[0].file, skylance::kFontFile, skylance::kPictureFile}) {
    if (!fs::is_regular_file(dir / name, ec)) return false;
  }
  return true;
}

// On success the whole process has a new current folder, and relative paths used afterwards start
// from there.
bool enter_data_folder(const std::vector<fs::path>& folders) {
  for (const fs::path& dir : folders) {
    if (!holds_data(dir)) continue;
    std::error_code ec;
    fs::current_path(dir, ec);
    // A failed change leaves the current folder as it was, so relative candidates later in the
    // list still mean the same place.
    if (!ec) return true;
  }
  return false;
}

namespace {

// A folder's name as a message shows it (control characters as \xNN).
std::string shown(const fs::path& dir) { return skylance::shown_text(skylance::utf8_text(dir)); }

std::string data_files() {
  return "the data files (" + std::string(skylance::sprite_catalogue[0].file) + ", " + skylance::kFontFile +
         ", " + skylance::kPictureFile + ", ...)";
}

}  // namespace

std::string no_data_message(const std::vector<fs::path>& folders) {
  std::string text = data_files() + " are in none of these folders:";
  for (const fs::path& dir : folders) text += "\n  " + shown(dir);
#ifdef _WIN32
  text +=
      "\nUnpack the whole zip into one folder and start skylance.exe there, or name the\n"
      "folder that holds them: skylance.exe --data DIR (or set SKYLANCE_DATA to it).";
#else
  text +=
      "\nStart the game in the folder that holds them, or name it: skylance --data DIR, or\n"
      "SKYLANCE_DATA=DIR skylance. From the source, ./play builds them into build/release/data.";
#endif
  return text;
}

fs::path program_folder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // A bare name was found through PATH and tells nothing about the folder, so only an argv[0] with
  // a slash is used. It is resolved against the current folder, so this must run before
  // enter_data_folder changes that.
  if (ec && argv0 && std::strchr(argv0, '/')) {
    ec.clear();
    self = fs::absolute(argv0, ec);
  }
  // If the link could not be read and argv[0] was no help, ec still holds the first error and the
  // result is empty, which data_folders skips.
  return ec ? fs::path() : self.parent_path();
}

}  // namespace desktop
