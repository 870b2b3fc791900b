// Ctrl+C and a polite kill (SIGINT, SIGTERM) ask the game to end, like
// closing the window; a second one ends the program at once.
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

}  // namespace platform::quit_signals
