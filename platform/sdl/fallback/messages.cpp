// SPDX-License-Identifier: MIT
// The messages where the system needs nothing more (../messages.h): the
// standard error and the standard output as they are.
#include "platform/sdl/messages.h"

#include <cstdio>

namespace platform::messages {

void start() {}

void show(const std::string& text, const std::string&) { std::fputs(text.c_str(), stdout); }

void show_said_before_end() {}

}  // namespace platform::messages
