#include "base/data_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/program_end.h"

namespace skylance {

namespace {

std::string open_problem(int err) {
  if (err == ENOENT) return "file is missing";
  return std::string("cannot be read: ") + std::strerror(err);
}

}  // namespace

std::FILE* open_data_file(const char* name) {
  // Looked at before it is opened: opening a FIFO waits for a writer, for
  // ever if none comes.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(name, ec);
  if (st.type() == std::filesystem::file_type::not_found) bad_data_file(name, open_problem(ENOENT));
  if (ec) bad_data_file(name, open_problem(ec.value()));
  if (st.type() != std::filesystem::file_type::regular) bad_data_file(name, "not a regular file");
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) bad_data_file(name, open_problem(errno));
  return f;
}

}  // namespace skylance
