// SPDX-License-Identifier: MIT
// Reading the game's data files: one way to open them, read them and say
// what is wrong with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace skylance {

// A data file open for reading as raw bytes, closed again when the object
// goes (also when a problem ends the program on the way). Its name is UTF-8
// text (base/utf8_path.h), on every system. It is read through the C
// library's streams, not iostreams, which would bring every locale facet
// into the web page's module.
//
// Opening ends the program with one line naming the file when it is
// missing, cannot be opened, or is not a regular file (or a link to one): a
// folder, a device, a FIFO or a socket would never end or never begin.
struct data_file {
  explicit data_file(const char* file_name);
  ~data_file();
  data_file(const data_file&) = delete;
  data_file& operator=(const data_file&) = delete;

  // Reads up to n bytes into to and says how many came: fewer only at the
  // end of the file. A read that fails ends the program.
  std::size_t read(void* to, std::size_t n);

  // Reads exactly n bytes, which the file's length promises.
  void read_exactly(void* to, std::size_t n);

  // Goes to byte `offset` of the file.
  void seek(long offset);

  // The file's length, measured when first asked for (a sprite or the font
  // never asks, and opens no faster than it reads); the reading position
  // stays where it was.
  long length();

  // Ends the program with "NAME: PROBLEM" (status 1).
  [[noreturn]] void fail(const std::string& problem) const;

  const char* name;
  long bytes;  // the file's length once length() has measured it, else -1
  std::FILE* file;
};

// The signed 16-bit number stored little-endian at b.
inline std::int16_t le16(const std::uint8_t* b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

}  // namespace skylance
