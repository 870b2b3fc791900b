// What the settings file (settings_file.h) asks of the system: where the
// player's settings live, and a written file put on the disk before it is
// renamed over the old one.
//
// The build picks the answers: the XDG folders and fsync on POSIX
// (../posix/settings_place.cpp), else SDL's folder for the user's files of
// a program and the C library alone (fallback/settings_place.cpp).
#pragma once

#include <cstdio>
#include <filesystem>

namespace platform::settings_place {

// The settings file's path; empty where the system names no such folder.
std::filesystem::path settings_path();

// A new file beside `file` to write its next content into, under a name no
// other writer shares (games ending at once each have their own) and that
// was no file or link before; its name goes into `name`. Null on a failure
// (errno tells).
std::FILE* create_beside(const std::filesystem::path& file, std::filesystem::path& name);

// After fflush: true once what was written to `file` is on the disk (as
// far as the system tells).
bool write_through(std::FILE* file);

}  // namespace platform::settings_place
