// SPDX-License-Identifier: MIT
#include "server/verifier.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace scores {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The test is nested because a compiler without __has_feature could not parse the inner line, even
// behind a defined() check.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

constexpr int kStatusReplayDiffers = 4;  // skylance-run: the replay does not replay as recorded
// Kept per stream. The check comes before the append, so a text can pass it by part of one read:
// 65535 + 4096 = 69631 bytes at most.
constexpr std::size_t kOutputLimit = 64 * 1024;

// {10, 20} gives "10 20"; an empty list gives an empty string.
std::string score_list(const std::vector<std::uint32_t>& scores) {
  std::string text;
  for (std::uint32_t s : scores) text.append(text.empty() ? "" : " ").append(std::to_string(s));
  return text;
}

// The runner's last line on the standard error, without its "skylance-run: "
// and with the replay's file (a path of the server's) named "the replay".
std::string last_line(const std::string& text, const std::string& file) {
  std::string line;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty()) line = l;
  }
  const std::string prefix = "skylance-run: ";
  if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
  for (std::size_t at; (at = line.find(file)) != std::string::npos;)
    line.replace(at, file.size(), "the replay");
  return line;
}

// A refusal is a judgement on the replay and carries a reason. Trouble in running the check goes
// through failed, which fills only the detail.
verdict refused(std::string reason, std::string detail = {}) {
  verdict v;
  v.outcome = verdict::kind::refused;
  v.reason = std::move(reason);
  v.detail = std::move(detail);
  return v;
}

verdict failed(std::string detail) {
  verdict v;
  v.outcome = verdict::kind::failed;
  v.detail = std::move(detail);
  return v;
}

// In the child, until its exec: the runner held to `cpu` seconds of
// processor time and no files of its own, its output into the two pipes.
// It makes system calls only, on what was made before the fork, and in a
// frame of its own (nothing of its parent's frame is written).
[[noreturn]] __attribute__((noinline)) void become_runner(char* const argv[], char* const envp[], int out,
                                                          int err, rlim_t cpu) {
  // Its table of signal handlers is its own: the defaults before any
  // signal is let through.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) {
      ::sigaction(s, &plain, nullptr);
    }
  }
  const rlimit cpu_limit{cpu, cpu + 1};
  ::setrlimit(RLIMIT_CPU, &cpu_limit);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::setrlimit(RLIMIT_FSIZE, &none);  // the runner writes no file here
  if (!kAddressSanitizer) {
    // The address sanitizer reserves terabytes of address space up front.
    const rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &memory);
  }
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close_range(3, ~0U, 0);  // no connection or database file of the server's
  // The server keeps SIGTERM and SIGINT blocked for its stopping thread;
  // the runner blocks nothing.
  sigset_t unblocked;
  ::sigemptyset(&unblocked);
  ::sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// Starts the runner: vfork, not fork. The child borrows the server's memory
// until its exec instead of copying the page tables of a server of dozens
// of threads; that copy cost more than the replay itself, and the
// copy-on-write faults after it slowed every thread of the server. Every
// signal is blocked across it, so that no handler of the server's runs in
// the child.
pid_t start_runner(char* const argv[], char* const envp[], int out, int err, rlim_t cpu) {
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::vfork();
  if (pid == 0) become_runner(argv, envp, out, err, cpu);
  const int saved = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return pid;
}

}  // namespace

// Rebuilds the text from the parsed fields, so two inputs that parse to the same values give the
// same text. A replay without an end gets no end line.
std::string canonical_replay(const replay::replay& r) {
  std::string text = replay::header_line(r.head);
  for (const replay::KeyEvent& e : r.events) text += replay::event_line(e);
  if (r.end) text += replay::end_line(*r.end);
  return text;
}

best_game best_game_of(const replay::replay& r, const std::vector<std::uint32_t>& scores,
                       const std::vector<std::uint64_t>& ends) {
  const auto at = static_cast<std::size_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  best_game best;
  if (at < ends.size() && ends[at] > 0) {
    best.before = ends[at];
  } else {
    best.open = true;
    best.before = r.end ? r.end->presentations : replay::presentations_to_play(r);
  }
  return best;
}

std::string run_identity(const replay::replay& r, const best_game& best) {
  std::string text = "skylance run data " + r.head.data + " seed " + std::to_string(r.head.seed) +
                     (best.open ? std::string(" open") : " ends " + std::to_string(best.before)) + "\n";
  for (const replay::KeyEvent& e : r.events) {
    if (e.at < best.before) text += replay::event_line(e);
  }
  return sha256_hex(text);
}

// Each byte becomes two lowercase digits, high half first: 0xAF gives "af". The 32 bytes of
// SHA-256 make 64 characters.
std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

namespace {

// The folders of replays being checked are named skylance-scores-PID-XXXXXX:
// those of servers that are gone (killed, they could not remove theirs) are
// removed.
void remove_folders_of_ended_servers(const std::filesystem::path& temp) {
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(temp, ec)) {
    const std::string name = e.path().filename().string();
    const std::string prefix = "skylance-scores-";
    if (name.rfind(prefix, 0) != 0) continue;
    const std::size_t dash = name.find('-', prefix.size());
    const std::string pid = name.substr(prefix.size(), dash - prefix.size());
    if (dash == std::string::npos || pid.empty() || pid.size() > 9 ||
        pid.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;  // still there
    std::error_code gone;
    std::filesystem::remove_all(e.path(), gone);
  }
}

}  // namespace

verifier::verifier(verifier_settings settings) : settings_(std::move(settings)) {
  digest_ = replay::data_digest(settings_.data_dir);
  remove_folders_of_ended_servers(std::filesystem::temp_directory_path());
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("skylance-scores-" + std::to_string(::getpid()) + "-XXXXXX");
  std::string pattern = base.string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder for replays in " + base.parent_path().string() + ": " +
                             std::strerror(errno));
  }
  temp_dir_ = pattern;
}

// No play may still be running, since its replay file lies in this folder. The error_code form
// keeps a failed removal from throwing out of the destructor.
verifier::~verifier() {
  std::error_code ec;
  std::filesystem::remove_all(temp_dir_, ec);
}

// Returns the reason for a refusal, or an empty string when the replay may be played. The end line
// is tested first because the length check reads it.
std::string verifier::precheck(const replay::replay& r) const {
  if (!r.end) return "the run was cut short (it has no end line): only whole runs are ranked";
  if (r.head.data != digest_) {
    return "it was recorded with other data files (digest " + r.head.data + "; this table ranks runs of " +
           digest_ + ")";
  }
  if (!r.head.scores || r.head.scores->empty()) return "its header names no scores";
  if (static_cast<std::int64_t>(r.end->presentations) > settings_.max_presentations) {
    return "it is longer than this table replays (" + std::to_string(r.end->presentations) +
           " presentations; at most " + std::to_string(settings_.max_presentations) + ")";
  }
  return {};
}

// Blocks the caller until a worker is free and the child has ended, unless all places are taken,
// when it returns busy at once.
verdict verifier::play(const std::string& text, const replay::replay& parsed) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // admitted_ counts the running and the waiting together. With 2 workers and a queue of 3, a
    // sixth caller is turned away.
    if (admitted_ >= settings_.workers + settings_.queue) {
      verdict v;
      v.outcome = verdict::kind::busy;
      v.detail = "every worker and place in the queue taken";
      return v;
    }
    ++admitted_;
    worker_free_.wait(lock, [this] { return running_ < settings_.workers; });
    ++running_;
  }
  verdict v;
  // An exception has to become a verdict here, or the counters below would not be lowered and the
  // place would stay taken.
  try {
    v = run_child(text, parsed);
  } catch (const std::exception& e) {
    v = failed(e.what());
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --running_;
    --admitted_;
  }
  // One finished run frees one worker, so waking one waiter is enough.
  worker_free_.notify_one();
  return v;
}

verdict verifier::run_child(const std::string& text, const replay::replay& parsed) {
  std::uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    serial = ++serial_;
  }
  const std::string file = temp_dir_ + "/" + std::to_string(serial) + ".replay";
  struct remover {
    std::string path;
    ~remover() { ::unlink(path.c_str()); }
  } remove_file{file};
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failed("cannot write " + file + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        ::close(fd);
        return failed("cannot write " + file + ": " + std::strerror(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  // Everything the child needs is made before it starts: after it, only
  // system calls until its exec.
  const std::string frames = std::to_string(settings_.max_presentations + 1);
  std::vector<std::string> args = {settings_.runner, "--data", settings_.data_dir, "--replay", file,
                                   "--frames",       frames,   "--game-ends"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Only the sanitizers' settings reach the runner: nothing of the
  // server's environment (a database password) does.
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("UBSAN_OPTIONS=", 0) == 0 ||
        entry.rfind("LSAN_OPTIONS=", 0) == 0) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return failed(std::string("pipe: ") + std::strerror(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return failed(std::string("pipe: ") + std::strerror(errno));
  }
  const pid_t pid =
      start_runner(argv.data(), envp.data(), out[1], err[1], static_cast<rlim_t>(settings_.seconds));
  const int start_error = errno;
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return failed(std::string("cannot start the runner: ") + std::strerror(start_error));
  }

  std::string stdout_text;
  std::string stderr_text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(settings_.seconds);
  bool timed_out = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    const int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      std::string& into = i == 0 ? stdout_text : stderr_text;
      if (into.size() < kOutputLimit) into.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (timed_out) ::kill(pid, SIGKILL);
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  const std::string limit = std::to_string(settings_.seconds) + " s";
  if (timed_out || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)) {
    return refused("it did not finish replaying within " + limit, "the runner was stopped after " + limit);
  }
  if (WIFSIGNALED(status)) return failed("the runner ended by signal " + std::to_string(WTERMSIG(status)));
  const int code = WEXITSTATUS(status);
  if (code == kStatusReplayDiffers) {
    std::string why = last_line(stderr_text, file);
    const std::string said = "the replay does not replay as recorded: ";
    if (why.rfind(said, 0) == 0) why.erase(0, said.size());
    return refused("it does not replay as recorded: " + why, why);
  }
  if (code == 2)
    return refused("the runner refused it: " + last_line(stderr_text, file), last_line(stderr_text, file));
  if (code != 0) {
    return failed("the runner ended with status " + std::to_string(code) + ": " +
                  last_line(stderr_text, file));
  }

  std::vector<std::uint32_t> replayed;
  std::istringstream in(stdout_text);
  std::string word;
  in >> word;
  if (word != "scores") return failed("the runner printed no scores: " + stdout_text.substr(0, 80));
  for (unsigned long long s = 0; in >> s;) replayed.push_back(static_cast<std::uint32_t>(s));
  in.clear();
  std::vector<std::uint64_t> ends;
  in >> word;
  if (word != "ends") return failed("the runner printed no game ends: " + stdout_text.substr(0, 80));
  for (unsigned long long e = 0; in >> e;) ends.push_back(e);
  // The runner compares too; the table keeps only what the replay reached.
  if (!parsed.head.scores || *parsed.head.scores != replayed) {
    return refused("its scores do not replay: the file claims " +
                   (parsed.head.scores ? score_list(*parsed.head.scores) : std::string("none")) +
                   ", the replay reaches " + score_list(replayed));
  }
  if (replayed.empty()) return refused("the replay reaches no game");
  verdict v;
  v.outcome = verdict::kind::accepted;
  v.scores = std::move(replayed);
  v.ends = std::move(ends);
  v.detail = "replayed: scores " + score_list(v.scores);
  return v;
}

}  // namespace scores
