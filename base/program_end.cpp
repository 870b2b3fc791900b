// SPDX-License-Identifier: MIT
#include "base/program_end.h"

#include <cstdio>

#include "base/say.h"

namespace skylance {

// Each ending is printed before the throw, which unwinds the callers' locals.
void bad_data_file(const char* file, const std::string& problem) {
  std::string line = std::string(file) + ": " + problem;
  // Goes through %s because a file name may hold a percent sign.
  say("%s", line.c_str());
  throw ProgramEnd{1, std::move(line)};
}

void out_of_memory() {
  std::fputs("Out of memory\n", stdout);
  std::fflush(stdout);
  throw ProgramEnd{255, {}};
}

}  // namespace skylance
