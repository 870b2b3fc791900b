// SPDX-License-Identifier: MIT
// A complete, small set of the game's data files written into a fresh
// folder: plain sprites of the catalogue's sizes, a font and a picture. The
// flow's tests run on it, and the damaged-file tests spoil one file at a
// time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fixture {

// Width and height used for sprite number num (strips are 320 wide).
void sprite_size(int num, int& w, int& h);

// The bytes of each file.
std::vector<std::uint8_t> sprite_file(int num, bool packed);
std::vector<std::uint8_t> font_file();
std::vector<std::uint8_t> picture_file();

// Writes every data file into a new folder below the system's temporary
// folder and returns its path; remove_folder deletes it again.
std::string write_data_folder();
void remove_folder(const std::string& path);

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The data set written to a fresh folder with its 40 sprites and its font
// loaded, as at the game's start-up; the sprites are released and the folder
// removed when the object goes.
class loaded_data_set {
 public:
  loaded_data_set();
  ~loaded_data_set();
  loaded_data_set(const loaded_data_set&) = delete;
  loaded_data_set& operator=(const loaded_data_set&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs f, which must end the program because of a bad data file (status 1,
// its one line "skylance: FILE: PROBLEM" on the standard error, the same
// "FILE: PROBLEM" carried for the message box), and returns the line it
// printed after "skylance: ".
std::string bad_file_line(const std::function<void()>& f);

// What this process has read from files so far, in bytes (Linux's
// /proc/self/io; 0 where there is none).
std::uint64_t bytes_read();

// A fresh folder below the system's temporary folder, made the current
// directory for as long as the object lives; then the previous directory
// is current again and the folder is removed.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string previous_;
  std::string path_;
};

// Runs the code in `dir` as the current directory, then returns.
class in_folder {
 public:
  explicit in_folder(const std::string& dir);
  ~in_folder();
  in_folder(const in_folder&) = delete;
  in_folder& operator=(const in_folder&) = delete;

 private:
  std::string previous_;
};

}  // namespace fixture
