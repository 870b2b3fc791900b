// SPDX-License-Identifier: MIT
// Where the program's messages go. Elsewhere the standard error, as it is
// (fallback/messages.cpp). On Windows (../windows/messages.cpp) a windowed program has no console: its
// standard error goes to skylance.log in the user's Skylance folder
// ("%LOCALAPPDATA%\Skylance\skylance.log", beside the replays' folder),
// written anew at each start (also where a caller gave it one: the file is
// where a player finds it), and its standard output (--help, --version)
// to the console it was started from, where there is one.
#pragma once

namespace platform::messages {

// At the very start of the program.
void start();

}  // namespace platform::messages
