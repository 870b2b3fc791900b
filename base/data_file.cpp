// SPDX-License-Identifier: MIT
#include "base/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/program_end.h"
#include "base/utf8_path.h"

namespace skylance {

namespace {

std::string open_problem(int err) {
  if (err == ENOENT) return "file is missing";
  return std::string("cannot be read: ") + std::strerror(err);
}

// The C library's fopen reads a name as the system's narrow text: UTF-8 on
// POSIX; on Windows the ANSI code page, so there the name goes through the
// wide call, as the filesystem path holds it.
std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace

data_file::data_file(const char* file_name) : name(file_name), bytes(-1), file(nullptr) {
  // Looked at before it is opened: opening a FIFO waits for a writer, for
  // ever if none comes.
  const std::filesystem::path path = utf8_path(name);
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) fail(open_problem(ENOENT));
  if (ec) fail(open_problem(ec.value()));
  if (st.type() != std::filesystem::file_type::regular) fail("not a regular file");
  errno = 0;
  file = open_for_reading(path);
  if (file == nullptr) fail(open_problem(errno != 0 ? errno : EIO));
}

data_file::~data_file() {
  if (file != nullptr) std::fclose(file);
}

std::size_t data_file::read(void* to, std::size_t n) {
  errno = 0;
  const std::size_t got = std::fread(to, 1, n, file);
  if (got < n && std::ferror(file)) fail(open_problem(errno != 0 ? errno : EIO));
  return got;
}

void data_file::read_exactly(void* to, std::size_t n) {
  if (read(to, n) != n) fail("cannot be read: it grew shorter while it was read");
}

void data_file::seek(long offset) {
  errno = 0;
  if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) fail(open_problem(errno != 0 ? errno : EINVAL));
}

long data_file::length() {
  if (bytes < 0) {
    errno = 0;
    const long at = std::ftell(file);
    const long end = at < 0 || std::fseek(file, 0, SEEK_END) != 0 ? -1 : std::ftell(file);
    const bool measured = end >= 0 && std::fseek(file, at, SEEK_SET) == 0;
    if (!measured) fail(open_problem(errno != 0 ? errno : EIO));
    bytes = end;
  }
  return bytes;
}

void data_file::fail(const std::string& problem) const { bad_data_file(name, problem); }

}  // namespace skylance
