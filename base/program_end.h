// SPDX-License-Identifier: MIT
// How the program ends early: bad data files and exhausted memory.
//
// Both end the program cleanly: the flow catches the ProgramEnd, puts the
// keyboard handler back, returns to text mode, releases what it holds and
// exits with the status carried here.
#pragma once

#include <string>

namespace skylance {

struct ProgramEnd {
  int status;
  std::string message;  // shown to the user after the clean-up; empty: none
};

// A data file is missing, unreadable, short or impossible. Says
// "FILE: PROBLEM" (base/say.h: "skylance: FILE: PROBLEM") as one line on
// the standard error and ends the program with status 1; the ProgramEnd
// carries "FILE: PROBLEM" for a message box.
[[noreturn]] void bad_data_file(const char* file, const std::string& problem);

// Prints "Out of memory\n" on the standard output and ends the program with
// status 255.
[[noreturn]] void out_of_memory();

}  // namespace skylance
