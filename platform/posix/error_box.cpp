// SPDX-License-Identifier: MIT
// The error box in a child process of its own (../sdl/error_box.h), on
// Linux: fork, a process group, the parent-death signal (prctl).
//
// SDL draws the box on X in a process of its own and waits for it, which
// would let the box outlive the game: a signal to end the game could kill
// it while the box stays on screen. So the box is shown by a child process
// of ours, in a process group of its own, and the game waits for it with
// the signals that end a game turned on the box:
//  - the player closes the box: the game ends as it was ending (status 1);
//  - Ctrl+C, a polite kill or a hang-up: the whole group goes at once and
//    the game ends as it was ending, without waiting for a second signal;
//  - the game is killed outright: the child is told by the system (its
//    parent died) and takes its group, the box with it, along.
#include "platform/sdl/error_box.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/sdl/quit_signals.h"

namespace platform::error_box {
namespace {

// The signals that end the game, less those the game was told to ignore
// (started under nohup, say).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// In the child: whatever asks it to end takes the box's process along
// (never the game's group, should the child have failed to leave it).
extern "C" void end_box_group(int) {
  if (getpgrp() == getpid()) kill(0, SIGKILL);
  _exit(0);
}

[[noreturn]] void box_child(pid_t parent, const sigset_t& old_mask, const char* text) {
  setpgid(0, 0);
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) std::signal(sig, SIG_DFL);
  }
  struct sigaction sa {};
  sa.sa_handler = end_box_group;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(0);  // the game is already gone
  sigset_t mask = old_mask;
  sigdelset(&mask, SIGTERM);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  show_here(text);
  _exit(0);  // nothing of the game's own clean-up runs twice
}

// The box's process while the game waits for it; a signal that came before
// it was known is kept for it.
volatile sig_atomic_t box_process = 0;
volatile sig_atomic_t ending_signal_came = 0;

// A signal to end the game while the box is up: the box's group goes at
// once, and the wait for it ends. Any thread of the game may run this (SDL
// keeps threads of its own), so it acts itself instead of leaving the
// signal to one thread's wait.
extern "C" void end_box(int) {
  ending_signal_came = 1;
  const pid_t box = box_process;
  if (box > 0) {
    kill(-box, SIGKILL);
    kill(box, SIGKILL);  // in case the group was not made yet
  }
}

}  // namespace

void show(const char* text) {
  ending_signal_came = 0;
  struct sigaction old_actions[std::size(kEndingSignals)] = {};
  bool replaced[std::size(kEndingSignals)] = {};
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (sigaction(kEndingSignals[i], nullptr, &old_actions[i]) != 0) continue;
    if (old_actions[i].sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = end_box;
    sigemptyset(&sa.sa_mask);
    replaced[i] = sigaction(kEndingSignals[i], &sa, nullptr) == 0;
  }
  sigset_t old_mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &old_mask);

  // A signal that came while the game was closing its display has asked
  // for the end already: no box then.
  pid_t child = 0;
  if (!quit_signals::received() && !ending_signal_came) {
    const pid_t parent = getpid();
    child = fork();
    if (child == 0) box_child(parent, old_mask, text);
  }
  if (child > 0) {
    setpgid(child, child);  // also here, so that a signal right away finds the group
    box_process = child;
    if (ending_signal_came) end_box(0);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    box_process = 0;
  }
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (replaced[i]) sigaction(kEndingSignals[i], &old_actions[i], nullptr);
  }
  if (child < 0) show_here(text);  // no child to be had: the box in this process
}

}  // namespace platform::error_box
