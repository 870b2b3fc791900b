// SPDX-License-Identifier: MIT
// What the settings file (settings_file.h) asks of the system: where the
// player's settings live. (Writing them whole, on the disk, is
// platform/common/os.h's.)
//
// The build picks the answer: the folder the system's side names
// (../desktop/settings_place.cpp: the XDG folders on POSIX, the roaming
// AppData folder on Windows), else SDL's folder for the user's files of a
// program (fallback/settings_place.cpp).
#pragma once

#include <filesystem>

namespace platform::settings_place {

// The settings file's path; empty where the system names no such folder.
std::filesystem::path settings_path();

}  // namespace platform::settings_place
