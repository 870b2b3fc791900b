// SPDX-License-Identifier: MIT
// platform/common/os.h on POSIX systems (and in the browser, whose file
// system emscripten gives the same calls).
#include "platform/common/os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::os {

namespace {

struct descriptor {
  int fd;
  ~descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_fd(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folder named by the variable where it is absolute, else `fallback`
// under the home folder.
std::string xdg_folder(const char* variable, const char* fallback) {
  // Only an absolute variable counts: a relative one is ignored, as
  // desktops do.
  if (const char* dir = std::getenv(variable); dir && dir[0] == '/') return std::string(dir) + "/skylance";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/" + fallback + "/skylance";
  }
  return {};
}

}  // namespace

bool read_regular_file(const std::string& path, std::uint64_t limit, std::string& text, std::string& error,
                       bool& too_large, std::uint64_t& size) {
  text.clear();
  too_large = false;
  size = 0;
  // Opened without waiting: a FIFO would otherwise block until something
  // writes to it. Whatever is not a regular file is refused before a read.
  const descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat info {};
  if (file.fd < 0) {
    const int open_error = errno;
    // A socket cannot be opened at all; say what it is, as for the rest.
    const bool special = ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    error = special ? "not a regular file" : std::strerror(open_error);
    return false;
  }
  if (::fstat(file.fd, &info) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return false;
  }
  return detail::read_to_end(
      static_cast<std::uint64_t>(info.st_size), limit,
      [&](char* buffer, std::size_t n) -> long long {
        while (true) {
          const ssize_t got = ::read(file.fd, buffer, n);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) error = std::strerror(errno);
          return got;
        }
      },
      text, too_large, size);
}

std::FILE* open_file(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

held_file::created held_file::create_new(const std::string& path, std::string& error) {
  close();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return created::exists;
    error = path + ": " + std::strerror(errno);
    return created::failed;
  }
  ::flock(fd, LOCK_EX | LOCK_NB);  // a run that holds its file is not a crashed one
  handle_ = fd;
  return created::ok;
}

bool held_file::write_all(const char* data, std::size_t size, std::string& error) {
  if (write_fd(static_cast<int>(handle_), data, size)) return true;
  error = std::strerror(errno);
  return false;
}

void held_file::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool held_by_another(const std::string& path) {
  // A link at a part's name is never followed: left alone like a held file.
  const descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
  if (file.fd < 0) return true;  // what cannot be opened is left alone
  return ::flock(file.fd, LOCK_EX | LOCK_NB) != 0;
}

bool write_atomically(const std::string& path, const std::string& text, std::string& error) {
  // mkostemp: O_CREAT | O_EXCL under a name no other writer has.
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = path + ".tmp: " + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  const bool ok = write_fd(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(ok ? errno : saved);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool rename_replacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool rename_unless_there(const std::string& from, const std::string& to) {
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

std::string state_folder() { return xdg_folder("XDG_STATE_HOME", ".local/state"); }

std::string settings_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

const char* no_user_folder() { return "no home folder (HOME is unset or not an absolute path)"; }

std::optional<std::tm> local_time(std::time_t t) {
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace platform::os
