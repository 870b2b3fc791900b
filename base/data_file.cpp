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

}  // namespace

data_file::data_file(const char* file_name) : name(file_name), bytes(-1) {
  // Looked at before it is opened: opening a FIFO waits for a writer, for
  // ever if none comes.
  const std::filesystem::path path = utf8_path(name);
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) fail(open_problem(ENOENT));
  if (ec) fail(open_problem(ec.value()));
  if (st.type() != std::filesystem::file_type::regular) fail("not a regular file");
  errno = 0;
  if (file.open(path, std::ios::in | std::ios::binary) == nullptr)
    fail(open_problem(errno != 0 ? errno : EIO));
}

data_file::~data_file() = default;

std::size_t data_file::read(void* to, std::size_t n) {
  // The end of the file leaves errno alone; a failed read sets it.
  errno = 0;
  const std::streamsize got = file.sgetn(static_cast<char*>(to), static_cast<std::streamsize>(n));
  if (static_cast<std::size_t>(got) < n && errno != 0) fail(open_problem(errno));
  return static_cast<std::size_t>(got);
}

void data_file::read_exactly(void* to, std::size_t n) {
  if (read(to, n) != n) fail("cannot be read: it grew shorter while it was read");
}

void data_file::seek(long offset) {
  const std::streampos to = offset;
  if (offset < 0 || file.pubseekpos(to, std::ios::in) != to) fail(open_problem(errno != 0 ? errno : EINVAL));
}

long data_file::length() {
  if (bytes < 0) {
    constexpr std::streamoff kFailed = -1;
    const std::streamoff at = file.pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streamoff end =
        at == kFailed ? kFailed : std::streamoff(file.pubseekoff(0, std::ios::end, std::ios::in));
    const bool measured = end != kFailed && std::streamoff(file.pubseekpos(at, std::ios::in)) == at;
    if (!measured) fail(open_problem(errno != 0 ? errno : EIO));
    bytes = static_cast<long>(end);
  }
  return bytes;
}

void data_file::fail(const std::string& problem) const { bad_data_file(name, problem); }

}  // namespace skylance
