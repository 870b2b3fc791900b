// SPDX-License-Identifier: MIT
// Where the window build finds its data files. Plain C++, no SDL: the tests
// reach it directly.
//
// The game reads its data files from the current folder. Where they are not
// there, the program changes to the first folder that holds them:
// SKYLANCE_DATA, then the folders found from the program's own place (an
// installed tree: ../share/skylance beside bin/ or games/; a build: data/
// beside the program), so that an installed, unpacked or moved tree and a
// build all start from anywhere. --data DIR names the one folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

// What the search starts from.
struct search_start {
  std::string data_option;               // --data DIR; empty: not given
  std::filesystem::path current;         // the current folder
  std::string data_variable;             // SKYLANCE_DATA; empty: not set
  std::filesystem::path program_folder;  // the program's own folder; empty: not known
};

// The folders to look in, in order. On Windows the program's own folder
// comes first (an unpacked zip holds the data files beside the program),
// then the current folder and SKYLANCE_DATA. Paths are UTF-8 text
// (base/utf8_path.h).
std::vector<std::filesystem::path> data_folders(const search_start& from);

// Whether dir holds the files the game loads first (the first sprite, the
// font and the picture), as regular files.
bool holds_data(const std::filesystem::path& dir);

// Changes to the first of the folders that holds the data files and can be
// entered; false where none does.
bool enter_data_folder(const std::vector<std::filesystem::path>& folders);

// The message when none of the folders holds the data files: each folder
// looked in, and how to fix it (on this system).
std::string no_data_message(const std::vector<std::filesystem::path>& folders);

// The folder of the running program (from /proc/self/exe where there is
// one, else from argv[0] when it names a path); empty when not known.
std::filesystem::path program_folder(const char* argv0);

}  // namespace desktop
