// SPDX-License-Identifier: MIT
#include "platform/desktop/message_log.h"

#include <cstdint>
#include <utility>

#include "platform/common/os.h"

namespace desktop {

namespace {

constexpr std::size_t kRunBytes = message_log::kMaxBytes / 2;
constexpr std::size_t kKeptBytes = message_log::kMaxBytes / 4;
constexpr const char* kLeftOut = "(the messages of earlier starts before these are left out)\n";
constexpr const char* kRunFull = "(this start's further messages are left out: the log is kept short)\n";

// The newest part of an old log that a new start keeps: its last
// kKeptBytes at most, from a line's start.
std::string newest_part(const std::string& old) {
  if (old.size() <= kKeptBytes) return old;
  const std::size_t from = old.find('\n', old.size() - kKeptBytes);
  return from == std::string::npos ? std::string() : old.substr(from + 1);
}

}  // namespace

message_log::message_log(std::string path, std::string heading)
    : path_(std::move(path)), heading_(std::move(heading)) {}

message_log::~message_log() {
  if (file_) std::fclose(file_);
}

bool message_log::open() {
  tried_ = true;
  std::string old;
  std::string error;
  bool too_large = false;
  std::uint64_t size = 0;
  const bool read = platform::os::read_regular_file(path_, 4 * kMaxBytes, old, error, too_large, size);
  if (too_large || (read && old.size() > kMaxBytes / 2)) {
    // The old file replaced by its newest part, whole or not at all; where
    // that cannot be done (another start holds it), this run appends all
    // the same, and the next start tries again.
    std::string shorter = kLeftOut + (too_large ? std::string() : newest_part(old));
    platform::os::write_atomically(path_, shorter, error);
  }
  file_ = platform::os::open_file(path_, "ab");
  if (!file_) return false;
  keep(heading_ + "\n");
  return file_ != nullptr;
}

void message_log::keep(const std::string& line) {
  if (!file_ && (tried_ || !open())) return;
  if (full_) return;
  const std::string* text = &line;
  const std::string run_full = kRunFull;
  if (written_ + line.size() + run_full.size() > kRunBytes) {
    full_ = true;
    text = &run_full;
  }
  if (std::fputs(text->c_str(), file_) < 0 || std::fflush(file_) != 0) {
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  written_ += text->size();
}

}  // namespace desktop
