// SPDX-License-Identifier: MIT
// What the system does differently on POSIX and on Windows, for the
// platform parts that keep files: reading a regular file whole, a file
// written as it goes and held while it is, writing a file so that it is
// either whole or absent, the user's folders, the local time. Every path is
// UTF-8 text (base/utf8_path.h); on Windows each goes through the wide API,
// so that a folder named outside ASCII works like any other. One of
// platform/posix/os.cpp and platform/windows/os.cpp is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace platform::os {

// Reads the regular file (or a link to one) at `path` whole, without
// waiting on a FIFO. Whatever is not a regular file is refused before a
// read ("not a regular file"), and so is a file of more than `limit` bytes:
// then `too_large` is set and `size` is its size where that was known
// before reading (else 0). A failure's reason goes into `error`.
bool read_regular_file(const std::string& path, std::uint64_t limit, std::string& text, std::string& error,
                       bool& too_large, std::uint64_t& size);

// std::fopen of a UTF-8 path.
std::FILE* open_file(const std::string& path, const char* mode);

// A file written as it goes, which no other program may take while it is
// open (a replay being recorded: see held_by_another).
class held_file {
 public:
  enum class created { ok, exists, failed };
  held_file() = default;
  held_file(const held_file&) = delete;
  held_file& operator=(const held_file&) = delete;
  held_file(held_file&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  held_file& operator=(held_file&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  ~held_file() { close(); }

  // Makes `path`, which must not exist yet.
  created create_new(const std::string& path, std::string& error);
  bool write_all(const char* data, std::size_t size, std::string& error);
  bool is_open() const { return handle_ >= 0; }
  void close();

 private:
  std::intptr_t handle_ = -1;
};

// Whether a running program holds the file at `path` as a held_file.
bool held_by_another(const std::string& path);

// Writes `text` to `path` through a temporary file beside it, flushed to
// the disk, and one rename that replaces the old file: the file is either
// whole or absent, the old one or the new. The temporary file is made new
// under a name of this writer's own, so that writers at the same moment
// (games ending at once) never share one and a link made in advance at
// its name is never followed; the rename replaces a link at `path` itself.
// `error` names the file.
bool write_atomically(const std::string& path, const std::string& text, std::string& error);

// Renames `from` to `to`, replacing `to` where it is.
bool rename_replacing(const std::string& from, const std::string& to);

// Renames `from` to `to` where nothing (no file, no link) is at `to`; false,
// and `from` left as it is, where something is.
bool rename_unless_there(const std::string& from, const std::string& to);

// Removes a file; a file that is not there is no failure.
void remove_file(const std::string& path);

// The folder of this user's state (replays) for Skylance:
// "$XDG_STATE_HOME/skylance" (an absolute one only), else
// "~/.local/state/skylance" on POSIX; "%LOCALAPPDATA%\Skylance" on
// Windows. Empty where there is none.
std::string state_folder();

// The folder of this user's settings for Skylance: on POSIX by the rule of
// state_folder(), "$XDG_CONFIG_HOME/skylance" (an absolute one only), else
// "~/.config/skylance"; on Windows "%APPDATA%\Skylance", the user's
// roaming folder of the game's settings. Empty where there is none.
std::string settings_folder();

// What the game says where state_folder() (or the settings' folder) is
// empty.
const char* no_user_folder();

// The calendar time `t` in the local time zone; none where the system
// cannot give one (a time before 1970 or past the year 3000 on Windows).
std::optional<std::tm> local_time(std::time_t t);

namespace detail {

// What read_regular_file does alike on every system, after the open: the
// size seen before reading against the limit, then reads to the end (which
// may differ from that size if the file changes meanwhile), never more than
// the limit. read_some(buffer, n) gives the bytes it read, 0 at the end, -1
// on a failure (whose reason it has put into the error).
template <typename ReadSome>
bool read_to_end(std::uint64_t seen_size, std::uint64_t limit, ReadSome read_some, std::string& text,
                 bool& too_large, std::uint64_t& size) {
  if (seen_size > limit) {
    too_large = true;
    size = seen_size;
    return false;
  }
  char buffer[1 << 16];
  while (true) {
    const long long got = read_some(buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) return true;
    if (text.size() + static_cast<std::size_t>(got) > limit) {
      too_large = true;
      return false;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace detail

}  // namespace platform::os
