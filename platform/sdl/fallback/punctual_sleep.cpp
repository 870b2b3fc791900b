// SPDX-License-Identifier: MIT
// Punctual sleeps where the system has nothing to ask for them
// (../punctual_sleep.h): the waits' last part watches the clock anyway
// (timing.cpp).
#include "platform/sdl/punctual_sleep.h"

namespace platform {

void ask_for_punctual_wakeups() {}

}  // namespace platform
