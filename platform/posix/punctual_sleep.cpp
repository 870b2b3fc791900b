// SPDX-License-Identifier: MIT
// Punctual sleeps on Linux (../sdl/punctual_sleep.h): Linux lets a sleep
// wake up to 50 us late by default, to batch timers; the game asks for 1 us.
#include "platform/sdl/punctual_sleep.h"

#include <sys/prctl.h>

namespace platform {

void ask_for_punctual_wakeups() { prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL); }

}  // namespace platform
