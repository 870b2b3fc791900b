// The box that tells the player why the game could not start (a missing or
// damaged data file), shown after the display has closed.
//
// SDL draws the box on X in a process of its own and waits for it, which
// would let the box outlive the game: a signal to end the game could kill
// it while the box stays on screen. So the box is shown by a child process
// of ours, in a process group of its own, and the game waits for it with
// the signals that end a game held back:
//  - the player closes the box: the game ends as it was ending (status 1);
//  - Ctrl+C, a polite kill or a hang-up: the whole group goes at once and
//    the game ends as it was ending, without waiting for a second signal;
//  - the game is killed outright: the child is told by the system (its
//    parent died) and takes its group, the box with it, along.
#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

#ifdef __linux__
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

constexpr const char* kTitle = "Skylance";

void show_box(const char* text) { SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text, nullptr); }

#ifdef __linux__

// In the child: whatever asks it to end takes the box's process along
// (never the game's group, should the child have failed to leave it).
extern "C" void end_box_group(int) {
  if (getpgrp() == getpid()) kill(0, SIGKILL);
  _exit(0);
}

[[noreturn]] void box_child(pid_t parent, const sigset_t& old_mask, const char* text) {
  setpgid(0, 0);
  struct sigaction sa {};
  sa.sa_handler = end_box_group;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(0);  // the game is already gone
  sigset_t mask = old_mask;
  sigdelset(&mask, SIGTERM);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  show_box(text);
  _exit(0);  // nothing of the game's own clean-up runs twice
}

// The signals that end the game, less those the game was told to ignore
// (started under nohup, say).
sigset_t ending_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

void show_box_in_child(const char* text) {
  sigset_t waited = ending_signals();
  sigaddset(&waited, SIGCHLD);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &waited, &old_mask);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) box_child(parent, old_mask, text);
  if (child < 0) {
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    show_box(text);
    return;
  }
  setpgid(child, child);  // also here, so that a signal right away finds the group
  for (;;) {
    const int sig = sigwaitinfo(&waited, nullptr);
    if (sig == SIGCHLD) {
      if (waitpid(child, nullptr, WNOHANG) == child) break;
      continue;
    }
    if (sig < 0) continue;  // interrupted by something else
    kill(-child, SIGKILL);
    kill(child, SIGKILL);  // in case the group was not made yet
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    break;
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

#endif

}  // namespace

void show_fatal_message(const char* text) {
  // Without a screen to show it on the box would only fail (or, with a
  // display left in the environment, wait for a click nobody can give).
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return;
#ifdef __linux__
  show_box_in_child(text);
#else
  show_box(text);
#endif
}

}  // namespace platform
