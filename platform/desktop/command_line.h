// SPDX-License-Identifier: MIT
// The window build's command line: its options, what is wrong with one, and
// the help text. Plain C++, no SDL: the tests reach it directly.
#pragma once

#include <string>

namespace desktop {

struct options {
  bool help = false;
  bool version = false;
  int fullscreen = -1;  // -1: as it was; 0: a window; 1: the whole screen
  std::string data;     // --data DIR: the one folder to read the data files from
  std::string replay;   // --replay FILE: a replay to watch (or `best`, or a rank: see best_runs.h)
  bool scores = false;  // --scores: list the best kept runs
  int speed = 0;        // --speed N; 0: not given
  int scale = 0;        // --scale N: the window at N times 320x240 (1..8); 0: not given
};

// Reads argv[1..argc-1] into o. A wrong command line gives false and, in
// problem, the message to say (the option quoted, "(try --help)").
bool parse_command_line(int argc, const char* const* argv, options& o, std::string& problem);

// What --help prints.
std::string help_text();

}  // namespace desktop
