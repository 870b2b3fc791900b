// SPDX-License-Identifier: MIT
// The box that tells the player why the game could not start (a missing or
// damaged data file), shown after the display has closed.
//
// show() never lets the box outlive the program: where the system can run
// it in a child process that goes with the game (../posix/error_box.cpp,
// Linux), it does; elsewhere (fallback/error_box.cpp) the box is SDL's, in
// the game's own process, and goes with it.
#pragma once

namespace platform::error_box {

// Shows the box and waits until the player closes it (or the game is asked
// to end).
void show(const char* text);

// SDL's box, in this process (fatal_message.cpp).
void show_here(const char* text);

}  // namespace platform::error_box
