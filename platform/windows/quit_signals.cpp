// SPDX-License-Identifier: MIT
// The end signals on Windows (../sdl/quit_signals.h): Ctrl+C, Ctrl+Break and closing
// the console (where the game was started from one) ask the game to end,
// as SIGINT and SIGTERM do elsewhere; a second Ctrl+C or Ctrl+Break ends
// the program at once. (A shutdown or a log-off reaches the window as
// WM_QUERYENDSESSION, which SDL turns into a quit event like closing it.)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform/sdl/quit_signals.h"

#include <windows.h>

#include <atomic>

namespace platform::quit_signals {
namespace {

std::atomic<bool> g_received{false};
std::atomic<bool> g_installed{false};

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // The second one goes to the system's handler, which ends the program.
      return g_received.exchange(true) ? FALSE : TRUE;
    case CTRL_CLOSE_EVENT:
      // The system ends the program when this returns (or after 5 s): the
      // game gets the time to finish its replay.
      g_received = true;
      Sleep(2000);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void install() {
  if (g_installed.exchange(true)) return;  // already ours (a display opened again)
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool received() { return g_received; }

// Windows has no signal for a file-size limit: a write past one just fails.
void keep_on_past_file_size_limit() {}

}  // namespace platform::quit_signals
