// SPDX-License-Identifier: MIT
// Asks the system to wake the game's sleeps on time: its waits for the next
// frame are a few milliseconds, where a timer batched late shows.
//
// The build picks how: Linux's timer slack (../posix/punctual_sleep.cpp),
// else nothing to ask (fallback/punctual_sleep.cpp).
#pragma once

namespace platform {

void ask_for_punctual_wakeups();

}  // namespace platform
