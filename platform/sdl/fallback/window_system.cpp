// SPDX-License-Identifier: MIT
// The window system's answers where the build has no way to ask it
// (../window_system.h): nothing known beyond SDL, so SDL's own size, its
// own fullscreen and its own events stand.
#include "platform/sdl/window_system.h"

namespace platform::window_system {

const char* no_display() { return nullptr; }
const char* display_name() { return ""; }
void watch(SDL_Window*, void (*)()) {}
void forget() {}
bool real_size(int*, int*) { return false; }
bool window_gone() { return false; }
bool no_fullscreen_manager() { return false; }

}  // namespace platform::window_system
