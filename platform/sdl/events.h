// SPDX-License-Identifier: MIT
// The window's events: keys to the keyboard, window changes to the
// display, closing the window to the quit request.
#pragma once

namespace platform::events {

// Takes every event waiting (does nothing while the display is closed).
void pump();

// True once the window was closed (or the window system asked the game to end).
bool quit_seen();

// Asks the game to end, as closing the window does.
void request_quit();

}  // namespace platform::events
