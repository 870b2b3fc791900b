// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

// Starts a child process with its output sent to files, waits for it against a deadline and hands
// back how it ended and what it wrote. run_runner puts the runner's path in front of its arguments
// and passes them to run_program, which calls start_program, wait_for and read_file in that order.
// A child that could not be started leaves the result at its defaults, so status stays -1.
extern char** environ;

namespace fixture {

namespace {

// Waits for the child to end, at most until `deadline`; false if it did not.
bool wait_for(pid_t pid, int& wstatus, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const pid_t done = ::waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    // The child is asked about before the clock is read, so one that has already ended counts as
    // ended even when the deadline has passed.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int start_program(const std::vector<std::string>& argv, const std::string& out, const std::string& err) {
  if (argv.empty()) return -1;
  // The spawn call wants writable char pointers, so they point into this copy, which must not
  // change once they are taken.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

program_result run_program(const std::vector<std::string>& argv, const std::string& capture,
                           std::chrono::seconds limit) {
  program_result r;
  if (argv.empty()) return r;
  const std::string out_path = capture + ".out";
  const std::string err_path = capture + ".err";
  const pid_t pid = start_program(argv, out_path, err_path);
  if (pid < 0) return r;

  int wstatus = 0;
  if (!wait_for(pid, wstatus, std::chrono::steady_clock::now() + limit)) {
    ::kill(pid, SIGKILL);
    // This wait blocks until the killed child is gone, so its status is collected and its own
    // writes are over before the files are read.
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    r.timed_out = true;
  } else {
    r.ran = true;
  }
  // An exit with status 3 gives 3; a child killed by signal 9 gives 128 + 9 = 137.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  std::remove(out_path.c_str());
  std::remove(err_path.c_str());
  return r;
}

program_result run_runner(const std::vector<std::string>& args, const std::string& capture,
                          std::chrono::seconds limit) {
  std::vector<std::string> argv{SKYLANCE_RUN_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, capture, limit);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fixture
