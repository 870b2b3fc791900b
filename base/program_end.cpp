#include "base/program_end.h"

#include <cstdio>

namespace skylance {

void bad_data_file(const char* file, const std::string& problem) {
  std::string line = std::string(file) + ": " + problem;
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  throw ProgramEnd{1, std::move(line)};
}

void out_of_memory() {
  std::fputs("Out of memory\n", stdout);
  std::fflush(stdout);
  throw ProgramEnd{255, {}};
}

}  // namespace skylance
