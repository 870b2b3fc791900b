// The end signals on POSIX (../sdl/quit_signals.h): sigaction, so that a
// signal the program was told to ignore stays ignored and the handler
// lasts for one signal only (SA_RESETHAND).
#include "platform/sdl/quit_signals.h"

#include <csignal>
#include <initializer_list>

namespace platform::quit_signals {
namespace {

volatile std::sig_atomic_t g_received = 0;

extern "C" void on_quit_signal(int) { g_received = 1; }

}  // namespace

void install() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    if (old.sa_handler == on_quit_signal) continue;  // already ours (a display opened again)
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // the second one ends the program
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
