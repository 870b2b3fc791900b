// SPDX-License-Identifier: MIT
#include "server/tests/scores_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/replay/replay_file.h"
#include "server/store.h"
#include "tests/run_program.h"

namespace scores_test {

namespace fs = std::filesystem;

// Surrounds the tests with a real server process: scratch folders, databases, replays recorded by
// the game's runner, raw sockets, and a server that is started, watched and ended. A scratch comes
// first and must outlive what uses its files, since its destructor removes them.
// SKYLANCE_TEST_POSTGRES decides whether fresh_database gives an SQLite path or creates a
// PostgreSQL database. In server_process, a positive pid_ means a child still to be reaped; the
// methods that reap it set -1 so that it is not signalled again.
const std::string kData = SKYLANCE_DATA_DIR;
const std::string kServerExe = SKYLANCE_SCORES_EXE;

std::string database_kind() {
  const char* pg = std::getenv("SKYLANCE_TEST_POSTGRES");
  return pg != nullptr && *pg != '\0' ? "postgresql" : "sqlite";
}

scratch::scratch() {
  // mkdtemp writes the chosen name over the Xs, so the pattern is a writable array.
  char pattern[] = "/tmp/skylance-scores-test-XXXXXX";
  if (::mkdtemp(pattern) != nullptr) dir = pattern;
}

scratch::~scratch() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!dir.empty()) fs::remove_all(dir, ec);
}

std::string postgres_address(const std::string& role, const std::string& database) {
  // The administrator's address: "postgresql://user@/postgres?host=...".
  const std::string admin = std::getenv("SKYLANCE_TEST_POSTGRES");
  const std::size_t user = admin.find("://") + 3;
  const std::size_t at = admin.find('@', user);
  const std::size_t slash = admin.find('/', at);
  const std::size_t end = admin.find('?', slash);
  return admin.substr(0, user) + (role.empty() ? admin.substr(user, at - user) : role) + "@/" + database +
         (end == std::string::npos ? "" : admin.substr(end));
}

std::string fresh_database(const scratch& s, bool amcheck) {
  static std::atomic<int> serial{0};
  const int n = ++serial;
  if (database_kind() == "sqlite") return s.path("scores-" + std::to_string(n) + ".sqlite");
  // The process id keeps test programs running at once on the same PostgreSQL server apart, the
  // serial number the databases within one.
  const std::string name = "skylance_t" + std::to_string(::getpid()) + "_" + std::to_string(n);
  scores::open_connection(std::getenv("SKYLANCE_TEST_POSTGRES"))->run_script("CREATE DATABASE " + name);
  const std::string address = postgres_address("", name);
  // An extension belongs to one database, so this connects to the new one rather than the
  // administrator's.
  if (amcheck) scores::open_connection(address)->run_script("CREATE EXTENSION amcheck");
  return address;
}

made_replay make_replay(const scratch& s, std::uint32_t seed, std::uint64_t presentations) {
  // Enter on the title; the craft flies right, then up and down, firing.
  // A key script's positions never go backwards: the bytes are listed by position.
  std::vector<std::pair<std::uint64_t, std::string>> bytes = {{0, "0x1c"}, {1, "0x9c"},  {5, "0xe0"},
                                                              {5, "0x4d"}, {40, "0xe0"}, {40, "0xcd"}};
  // Stops short of the end: with 20 presentations only 8 passes, as 12 + 10 is past it. The extra
  // pairs come at 60 and 100, then at 180 and 220, and so on.
  for (std::uint64_t at = 8; at + 10 < presentations; at += 4) {
    bytes.push_back({at, "0x39"});
    bytes.push_back({at + 1, "0xb9"});
    if (at % 120 == 60) bytes.insert(bytes.end(), {{at, "0xe0"}, {at, "0x48"}});
    if (at % 120 == 100) bytes.insert(bytes.end(), {{at, "0xe0"}, {at, "0xc8"}});
  }
  // The list is built out of order (the pair at 40 stands before the one at 8). The sort must be
  // stable because bytes at one position form a sequence: 0xe0 has to stay ahead of the byte after
  // it.
  std::stable_sort(bytes.begin(), bytes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string name = s.path("made-" + std::to_string(seed) + "-" + std::to_string(presentations));
  {
    // The block closes the stream, so the script is fully written before the runner reads it.
    std::ofstream out(name + ".keys", std::ios::binary);
    for (const auto& [at, byte] : bytes) out << at << " " << byte << "\n";
  }
  // The runner plays and records it as the window would, ended from outside.
  const fixture::program_result r =
      fixture::run_runner({"--data", kData, "--seed", std::to_string(seed), "--keys", name + ".keys",
                           "--frames", std::to_string(presentations), "--record", name + ".replay"},
                          name + ".run");
  made_replay made;
  // A failed run is told by an empty text.
  if (r.status != 0) return made;
  made.text = fixture::read_file(name + ".replay");
  replay::replay parsed;
  replay::replay_error error;
  if (replay::parse_replay(made.text, parsed, error) && parsed.head.scores) made.scores = *parsed.head.scores;
  return made;
}

const made_replay& replay_of(const scratch& s, std::uint32_t seed, std::uint64_t presentations) {
  static std::map<std::pair<std::uint32_t, std::uint64_t>, made_replay> made;
  static std::mutex mutex;
  // Held while the replay is recorded, so threads asking for the same one wait and it is made
  // once. The returned reference stays valid, since a map does not move its elements when it
  // grows.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made.find({seed, presentations});
  if (it == made.end())
    it = made.emplace(std::make_pair(seed, presentations), make_replay(s, seed, presentations)).first;
  return it->second;
}

// Replaces all from the first " scores " to the end of the first line: "... scores 1230 560" with
// "999" becomes "... scores 999". The first line must hold that word; without it, replace throws
// std::out_of_range.
std::string with_scores(std::string text, const std::string& scores) {
  const std::size_t at = text.find(" scores ");
  const std::size_t end = text.find('\n');
  return text.replace(at, end - at, " scores " + scores);
}

int connect_from(int port, const char* source) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding before connecting fixes the address the server sees as the client's. The port in
  // `from` is 0, so the system picks a free one.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string exchange(int fd, const std::string& request) {
  for (std::size_t sent = 0; sent < request.size();) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test. What the server answered before closing is still read below.
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  // Reads until the server closes the connection, so the request has to make it do so. The
  // descriptor is closed here and must not be used again by the caller.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

std::string submission(const std::string& name, const std::string& replay_text) {
  return nlohmann::json{{"name", name}, {"replay", replay_text}}.dump();
}

std::string server_process::web_dir(const scratch& s) {
  const std::string web = s.path("web");
  if (!fs::exists(web)) {
    fs::create_directories(web + "/sub");
    std::ofstream(web + "/index.html") << "<!DOCTYPE html><title>the game's page</title>\n";
    std::ofstream(web + "/sub/game.js") << "// the game's script\n";
    std::ofstream(web + "/.hidden") << "not served\n";
    std::ofstream(s.path("secret.txt")) << "outside the web folder\n";
    // The target is relative to the link's own folder, so it leads out of the web folder to the
    // secret file.
    fs::create_symlink("../secret.txt", web + "/out.txt");
  }
  return web;
}

server_process::server_process(const scratch& s, std::string db, std::vector<std::string> extra) {
  static std::atomic<int> serial{0};
  const std::string name = s.path("server-" + std::to_string(++serial));
  log_path_ = name + ".log";
  std::vector<std::string> args = {SKYLANCE_SCORES_EXE,
                                   "--db",
                                   db,
                                   "--listen",
                                   "127.0.0.1:0",
                                   "--web",
                                   web_dir(s),
                                   "--data",
                                   kData,
                                   "--workers",
                                   "2",
                                   "--per-minute",
                                   "1000"};
  args.insert(args.end(), extra.begin(), extra.end());  // a later option wins
  pid_ = fixture::start_program(args, name + ".out", log_path_);
  if (pid_ < 0) return;
  // It says where it listens once it does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string out = fixture::read_file(name + ".out");
    const std::size_t at = out.find("the score table at http://");
    const std::size_t end = out.find("/scores", at);
    // The line's end is awaited too, so that a half-written line is not taken for the whole.
    if (at != std::string::npos && end != std::string::npos && out.find('\n', at) != std::string::npos) {
      port_ = std::atoi(out.c_str() + out.rfind(':', end) + 1);
      start_line_ = out.substr(at, out.find('\n', at) - at);
      return;
    }
    int status = 0;
    // A server that ended early is reaped here, which spares the rest of the 30 seconds.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

server_process::~server_process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

httplib::Client server_process::client(int seconds) const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(seconds, 0);
  c.set_write_timeout(seconds, 0);
  c.set_connection_timeout(5, 0);
  c.set_tcp_nodelay(true);
  return c;
}

std::string server_process::log() const { return fixture::read_file(log_path_); }

bool server_process::log_shows(const std::string& text) const {
  // The server writes its log in its own time, so this looks again for about 2 seconds before
  // saying no.
  for (int i = 0; i < 200; ++i) {
    if (log().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void server_process::kill_now() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

int server_process::terminate() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill_now();
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  // Follows the shell's convention: a normal end gives its exit code, an end by SIGTERM itself 128
  // + 15 = 143. -1 stands for no process or one killed after 120 seconds.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Cuts the other sessions on this database and spares its own, which must live to run the query.
// The functions are PostgreSQL's, so `db` must be such an address.
void end_sessions(const std::string& db) {
  scores::open_connection(db)->query(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
}

check_result check_database(const scratch& s, const std::string& db) {
  const fixture::program_result r = fixture::run_program(
      {SKYLANCE_SCORES_EXE, "--db", db, "--data", kData, "--workers", "2", "--check"}, s.path("check"));
  // Standard error follows the whole of standard output, whatever order they were written in.
  return {r.status, r.out + r.err};
}

}  // namespace scores_test
