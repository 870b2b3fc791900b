// SPDX-License-Identifier: MIT
#include "base/say.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace skylance {

namespace {

const char* g_name = "skylance";
said_line_writer g_write = nullptr;

}  // namespace

void set_program_name(const char* name) { g_name = name; }

const char* program_name() { return g_name; }

void say_through(said_line_writer write) { g_write = write; }

void say(const char* format, ...) {
  // The line is put together first and written in one go, so that lines of
  // two threads never interleave.
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line = std::string(g_name) + ": ";
  if (n > 0) {
    const std::size_t head = line.size();
    line.resize(head + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(line.data() + head, static_cast<std::size_t>(n) + 1, format, again);
    line.resize(head + static_cast<std::size_t>(n));
  }
  va_end(again);
  line += '\n';
  if (g_write) {
    g_write(line);
    return;
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace skylance
