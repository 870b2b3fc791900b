// SPDX-License-Identifier: MIT
// The error box where the system offers no child process that goes with
// the game (../error_box.h): SDL's box in the game's own process, which
// ends with it.
#include "platform/sdl/error_box.h"

namespace platform::error_box {

void show(const char* text) { show_here(text); }

}  // namespace platform::error_box
