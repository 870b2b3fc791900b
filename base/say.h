// SPDX-License-Identifier: MIT
// How every program of the game speaks to its user: one line (or a few) on
// the standard error, begun with the program's name.
//
// The rule for every program built from this tree: each message starts
// with the name of the program that prints it, as it is typed, then ": ".
// The game (window, web page, the tests that run its flow) is "skylance";
// a tool names itself once at the start of main (set_program_name), and
// every message it prints from then on, the game's own among them, carries
// that name. "Out of memory" is the one text that is not a message of this
// kind: it is the game's own output, on the standard output, unprefixed.
#pragma once

#include <string>

namespace skylance {

// The name that begins every message; "skylance" until a tool sets its own.
void set_program_name(const char* name);
const char* program_name();

// Prints "NAME: " and the printf-style text, then a newline, on the
// standard error, and flushes it. The text may hold more lines (a list
// under a first line); it ends without its own newline.
// (On Windows the text is formatted by MinGW's own C99 printf, which knows
// %zu and %lld: the check there must be GNU's, not the Windows library's.)
#if defined(_WIN32)
[[gnu::format(gnu_printf, 1, 2)]] void say(const char* format, ...);
#else
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);
#endif

// Each line said from now on (whole, with its name and newline) goes to
// `write` in place of the standard error: the window build on Windows
// writes it to its console and its log file that way. nullptr: the
// standard error again.
using said_line_writer = void (*)(const std::string& line);
void say_through(said_line_writer write);

}  // namespace skylance
