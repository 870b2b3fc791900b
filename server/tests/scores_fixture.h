// SPDX-License-Identifier: MIT
// What the score server's tests share: replays made by the project's own
// runner, a server process started on 127.0.0.1 and stopped at the end,
// and the database it keeps (a fresh SQLite file, or a fresh database in the
// PostgreSQL server that tests/with-postgres starts).
#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scores_test {

extern const std::string kData;
extern const std::string kServerExe;  // skylance-scores

// Which database these tests run against: "sqlite", or "postgresql" when
// SKYLANCE_TEST_POSTGRES names a server.
std::string database_kind();

// A scratch folder, removed at the end.
struct scratch {
  scratch();
  ~scratch();
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

// A fresh database: an SQLite file in `s`, or a new PostgreSQL database
// (with amcheck unless told otherwise).
std::string fresh_database(const scratch& s, bool amcheck = true);
// PostgreSQL: the address of `database` for `role` (empty: the administrator).
std::string postgres_address(const std::string& role, const std::string& database);

// A replay of a run with this seed: Enter on the title, then fire and fly
// for a while, ended from outside at `presentations`, recorded by the runner
// as the window records a run (skylance-run --record); empty where it failed.
struct made_replay {
  std::string text;
  std::vector<std::uint32_t> scores;
};
made_replay make_replay(const scratch& s, std::uint32_t seed, std::uint64_t presentations);
// The same, made once a process (the runner plays each to learn its scores).
const made_replay& replay_of(const scratch& s, std::uint32_t seed, std::uint64_t presentations = 300);
std::string with_scores(std::string text, const std::string& scores);  // the header's scores replaced

// skylance-scores as a child process, with its request log in a file.
class server_process {
 public:
  server_process(const scratch& s, std::string db, std::vector<std::string> extra = {});
  ~server_process();
  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  const std::string& start_line() const { return start_line_; }  // from "the score table at"
  pid_t pid() const { return pid_; }
  httplib::Client client(int seconds = 60) const;
  std::string log() const;
  // Whether the log holds `text` within 2 s (a request's line is written
  // once its answer is out).
  bool log_shows(const std::string& text) const;
  // Sends the signal; for SIGTERM waits for the end and gives its status.
  void kill_now();
  int terminate();
  static std::string web_dir(const scratch& s);  // the fixture's web folder (made once per scratch)

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string start_line_;
  std::string log_path_;
};

// Sends `request` on the connected socket `fd`, reads the answer to its
// end, and closes it.
std::string exchange(int fd, const std::string& request);

// A connection to `port` of 127.0.0.1 from `source`, one of the machine's
// loopback addresses (every 127.x.y.z is one), as another client would
// connect; -1 when there is none.
int connect_from(int port, const char* source);

// A submission's body.
std::string submission(const std::string& name, const std::string& replay_text);

// PostgreSQL: ends every other session of `db`'s database (as an administrator may).
void end_sessions(const std::string& db);

// skylance-scores --check on `db`: its output and status.
struct check_result {
  int status = -1;
  std::string out;
};
check_result check_database(const scratch& s, const std::string& db);

}  // namespace scores_test
