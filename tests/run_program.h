// SPDX-License-Identifier: MIT
// Running a program from a test (above all skylance-run, as its users run
// it) and reading back what it wrote.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace fixture {

struct program_result {
  bool ran = false;        // it was started and ended by itself in time
  bool timed_out = false;  // it ran past its time limit and was killed
  int status = -1;         // exit status; 128 + the signal's number when a signal ended it
  std::string out;         // its standard output
  std::string err;         // its standard error
};

// Runs argv[0] with the arguments argv (no shell: nothing in them is
// interpreted), standard input from /dev/null and standard output and error
// into the files `capture`.out and `capture`.err, so that nothing can block
// on a full pipe; both files are read back and removed. A program still
// running after `limit` is killed.
program_result run_program(const std::vector<std::string>& argv, const std::string& capture,
                           std::chrono::seconds limit = std::chrono::seconds(300));

// Starts argv[0] with the arguments argv (no shell), standard input from
// /dev/null and standard output and error into the files `out` and `err`,
// and leaves it running: its process id, or -1 when it could not start.
int start_program(const std::vector<std::string>& argv, const std::string& out, const std::string& err);

// skylance-run (the one built in this tree) with these arguments.
program_result run_runner(const std::vector<std::string>& args, const std::string& capture,
                          std::chrono::seconds limit = std::chrono::seconds(300));

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace fixture
