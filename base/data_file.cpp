#include "base/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/program_end.h"

namespace skylance {

namespace {

std::string open_problem(int err) {
  if (err == ENOENT) return "file is missing";
  return std::string("cannot be read: ") + std::strerror(err);
}

}  // namespace

data_file::data_file(const char* file_name) : name(file_name), bytes(-1), f(nullptr) {
  // Looked at before it is opened: opening a FIFO waits for a writer, for
  // ever if none comes.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(name, ec);
  if (st.type() == std::filesystem::file_type::not_found) fail(open_problem(ENOENT));
  if (ec) fail(open_problem(ec.value()));
  if (st.type() != std::filesystem::file_type::regular) fail("not a regular file");
  f = std::fopen(name, "rb");
  if (f == nullptr) fail(open_problem(errno));
}

data_file::~data_file() {
  if (f != nullptr) std::fclose(f);
}

std::size_t data_file::read(void* to, std::size_t n) {
  const std::size_t got = std::fread(to, 1, n, f);
  if (std::ferror(f)) fail(open_problem(errno));
  return got;
}

void data_file::read_exactly(void* to, std::size_t n) {
  if (read(to, n) != n) fail("cannot be read: it grew shorter while it was read");
}

void data_file::seek(long offset) {
  if (std::fseek(f, offset, SEEK_SET) != 0) fail(open_problem(errno));
}

long data_file::length() {
  if (bytes < 0) {
    const long at = std::ftell(f);
    const bool measured = at >= 0 && std::fseek(f, 0, SEEK_END) == 0 && (bytes = std::ftell(f)) >= 0 &&
                          std::fseek(f, at, SEEK_SET) == 0;
    if (!measured) fail(open_problem(errno));
  }
  return bytes;
}

void data_file::fail(const std::string& problem) const { bad_data_file(name, problem); }

}  // namespace skylance
