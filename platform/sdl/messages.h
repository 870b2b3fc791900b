// SPDX-License-Identifier: MIT
// Where the program's messages go. Elsewhere the standard error and the
// standard output, as they are (fallback/messages.cpp). On Windows
// (../windows/messages.cpp) a windowed program has no console of its own:
// started from a Command Prompt or PowerShell it speaks on that console (in
// UTF-8), started with its output caught (a pipe, a file) it speaks there,
// and every message is also kept in skylance.log in the user's Skylance
// folder ("%LOCALAPPDATA%\Skylance\skylance.log", beside the replays'
// folder), each start adding to what the earlier ones left, within a bound
// (platform/desktop/message_log.h). Started from the desktop, where
// nobody would see them, an error that ends the program and what it was
// asked to show come in a box.
#pragma once

#include <string>

namespace platform::messages {

// At the very start of the program.
void start();

// What the player asked to see (--help, --version, --scores): on the
// standard output, and in a box where nobody sees that (`in_a_box` where
// given: a text too long for one).
void show(const std::string& text, const std::string& in_a_box = {});

// Before the program ends with an error it has said, ahead of any window
// (a wrong command line, a replay that cannot be shown): where nobody sees
// the standard error, what it said comes in a box.
void show_said_before_end();

}  // namespace platform::messages
