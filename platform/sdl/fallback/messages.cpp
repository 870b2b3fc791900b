// SPDX-License-Identifier: MIT
// The messages where the system needs nothing more (../messages.h): the
// standard error as it is.
#include "platform/sdl/messages.h"

namespace platform::messages {

void start() {}

}  // namespace platform::messages
