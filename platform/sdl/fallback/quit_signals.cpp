// SPDX-License-Identifier: MIT
// The end signals with the C library's signal() alone (../quit_signals.h),
// where the build has no POSIX: SIGINT and SIGTERM, as far as the system
// sends them.
#include "platform/sdl/quit_signals.h"

#include <csignal>
#include <initializer_list>

namespace platform::quit_signals {
namespace {

volatile std::sig_atomic_t g_received = 0;

extern "C" void on_quit_signal(int sig) {
  g_received = 1;
  std::signal(sig, SIG_DFL);  // the second one ends the program
}

}  // namespace

void install() {
  for (int sig : {SIGINT, SIGTERM}) {
    if (std::signal(sig, on_quit_signal) == SIG_IGN) std::signal(sig, SIG_IGN);
  }
}

bool received() { return g_received != 0; }

void keep_on_past_file_size_limit() {}

}  // namespace platform::quit_signals
