// SPDX-License-Identifier: MIT
// The end signals on POSIX (../sdl/quit_signals.h): sigaction, so that a
// signal the program was told to ignore stays ignored. The handler stays:
// more signals while the game ends (GNU timeout signals the game, then its
// group) change nothing, unless the game has not ended seconds after the
// first, when one ends it at once.
#include "platform/sdl/quit_signals.h"

#include <signal.h>
#include <time.h>

#include <csignal>
#include <initializer_list>

namespace platform::quit_signals {
namespace {

// How long a game may take to end before a further signal ends it at once.
constexpr time_t kGraceSeconds = 5;

volatile std::sig_atomic_t g_received = 0;
volatile time_t g_first = 0;  // the monotonic second of the first signal

time_t now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);  // safe in a signal handler
  return t.tv_sec;
}

extern "C" void on_quit_signal(int sig) {
  if (g_received == 0) {
    g_first = now_seconds();
    g_received = 1;
    return;
  }
  if (now_seconds() - g_first < kGraceSeconds) return;
  signal(sig, SIG_DFL);  // the game is stuck in its ending: end it now
  raise(sig);
}

}  // namespace

void install() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (old.sa_handler == on_quit_signal) continue;  // already ours (a display opened again)
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

bool received() { return g_received != 0; }

void keep_on_past_file_size_limit() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace platform::quit_signals
