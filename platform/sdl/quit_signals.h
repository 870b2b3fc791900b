// SPDX-License-Identifier: MIT
// Ctrl+C and a polite kill (SIGINT, SIGTERM) ask the game to end, like
// closing the window. Where there is POSIX, more of them while the game
// ends change nothing (its replay and settings are written), unless it has
// not ended seconds after the first: then one ends the program at once. The
// C library's signal() alone: a second one ends it at once.
//
// The build picks how: sigaction where there is POSIX
// (../posix/quit_signals.cpp), the console's Ctrl+C, Ctrl+Break and close
// on Windows (../windows/quit_signals.cpp), else the C library's signal()
// (fallback/quit_signals.cpp).
#pragma once

namespace platform::quit_signals {

// Installs the handlers (when the display opens), except for signals the
// program was told to ignore (started under nohup, say).
void install();

// True once such a signal came.
bool received();

// First thing in the program: a file grown past the system's size limit
// (ulimit -f) fails its write, which the game says once as for a full disk
// and plays on, instead of being ended by SIGXFSZ. (Nothing where the
// system has no such signal.)
void keep_on_past_file_size_limit();

}  // namespace platform::quit_signals
