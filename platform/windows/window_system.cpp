// SPDX-License-Identifier: MIT
// The window system on Windows (../sdl/window_system.h): SDL's answers
// stand for the window's size and fullscreen, and one thing more is
// watched: the end of the Windows session. A shutdown or a log-off asks
// every window first (WM_QUERYENDSESSION): the game is asked to end, as
// when its window is closed, and says yes. Windows may end the program
// soon after that answer, before the game could get to its end itself: the
// run's replay is finished right there.
#include <SDL.h>
#include <SDL_syswm.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/sdl/events.h"
#include "platform/sdl/replay_entry.h"
#include "platform/sdl/window_system.h"

namespace platform::window_system {
namespace {

HWND g_window = nullptr;
WNDPROC g_sdl_proc = nullptr;  // SDL's own, for every other message

LRESULT CALLBACK session_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      // The game ends at its next test of the quit request, which follows
      // this presentation: the replay ends here as it would then.
      events::request_quit();
      replay_entry::end();
      return TRUE;
    default:
      return CallWindowProcW(g_sdl_proc, window, message, wparam, lparam);
  }
}

}  // namespace

const char* no_display() { return nullptr; }
const char* display_name() { return ""; }

void watch(SDL_Window* window, void (*)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return;
  g_window = info.info.win.window;
  g_sdl_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(g_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&session_proc)));
}

void forget() {
  g_window = nullptr;
  g_sdl_proc = nullptr;
}

bool real_size(int*, int*) { return false; }
bool window_gone() { return false; }
bool no_fullscreen_manager() { return false; }

}  // namespace platform::window_system
