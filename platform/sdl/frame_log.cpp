// SPDX-License-Identifier: MIT
// One line per presentation: the time the frame was put on the screen, on
// the system's steady clock in microseconds (so that a measurement can line
// the frames up with its own clock), then, in microseconds, the waits the
// game asked for during the frame, the time those waits took, how late the
// wait before the frame's update woke after its deadline, and how long after
// that wait the frame was on the screen. Written out about once a second and
// at the end.
#include "platform/sdl/frame_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/say.h"

namespace platform::frame_log {
namespace {

constexpr std::size_t kFlushBytes = 16 * 1024;

struct Log {
  bool checked = false;
  std::FILE* file = nullptr;
  std::string kept;
  long long flushed_us = 0;
  std::int64_t asked_us = 0;  // this frame's waits
  std::int64_t took_us = 0;
};

Log& log() {
  static Log l;
  return l;
}

const char* path() {
  const char* p = std::getenv("SKYLANCE_FRAME_LOG");
  return p && *p ? p : nullptr;
}

void flush() {
  Log& l = log();
  if (!l.file) return;
  std::fwrite(l.kept.data(), 1, l.kept.size(), l.file);
  std::fflush(l.file);
  l.kept.clear();
}

void close_at_exit() { close(); }

}  // namespace

bool wanted() { return path() != nullptr; }

void waited(std::int64_t asked_us, std::int64_t took_us) {
  log().asked_us += asked_us;
  log().took_us += took_us;
}

void presented(std::int64_t late_us, std::int64_t made_us) {
  Log& l = log();
  if (!l.checked) {
    l.checked = true;
    if (const char* p = path()) {
      l.file = std::fopen(p, "a");
      if (!l.file) skylance::say("cannot write the frame log %s", p);
      static const bool registered = std::atexit(close_at_exit) == 0;
      (void)registered;
    }
  }
  const std::int64_t asked = l.asked_us;
  const std::int64_t took = l.took_us;
  l.asked_us = l.took_us = 0;
  if (!l.file) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%lld %lld %lld %lld %lld\n", static_cast<long long>(us),
                              static_cast<long long>(asked), static_cast<long long>(took),
                              static_cast<long long>(late_us), static_cast<long long>(made_us));
  if (n > 0) l.kept.append(line, static_cast<std::size_t>(n));
  if (l.kept.size() >= kFlushBytes || us - l.flushed_us >= 1'000'000) {
    flush();
    l.flushed_us = us;
  }
}

void close() {
  Log& l = log();
  if (!l.file) return;
  flush();
  std::fclose(l.file);
  l.file = nullptr;
  l.checked = false;
}

}  // namespace platform::frame_log
