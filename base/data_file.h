// Opening the game's data files.
#pragma once

#include <cstdio>

namespace skylance {

// Opens a data file for reading as raw bytes. It must be a regular file (or
// a link to one): a folder, a device, a FIFO or a socket would never end or
// never begin, so it ends the program at once, as a missing or unreadable
// file does, with one line naming the file.
std::FILE* open_data_file(const char* name);

}  // namespace skylance
