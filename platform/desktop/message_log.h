// SPDX-License-Identifier: MIT
// The log file that keeps what the window build said where no console
// shows it (skylance.log on Windows). Each start adds to what the earlier
// ones left, under a heading line of its own, so that a message of an
// earlier run ("Disk full") is still there after the next; a start that
// says nothing (--version, a quiet game) leaves the file as it is. The file
// stays within kMaxBytes however often and however much the game speaks:
// a start that finds more than half of it full keeps only the newest
// quarter (from a line's start), and one run writes at most half of it,
// then says once that the rest is left out. Plain C++, no SDL.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace desktop {

class message_log {
 public:
  static constexpr std::size_t kMaxBytes = 256 * 1024;

  // Nothing is read or written before the first line comes.
  message_log(std::string path, std::string heading);
  ~message_log();
  message_log(const message_log&) = delete;
  message_log& operator=(const message_log&) = delete;

  // Adds one line (with its newline); after a failed open or write, the
  // lines of this run go nowhere.
  void keep(const std::string& line);

 private:
  bool open();

  std::string path_;
  std::string heading_;
  std::FILE* file_ = nullptr;
  bool tried_ = false;
  bool full_ = false;
  std::size_t written_ = 0;
};

}  // namespace desktop
