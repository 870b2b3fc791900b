// SPDX-License-Identifier: MIT
// Several skylance-scores processes on one PostgreSQL table, as a table
// that outgrows one machine is run: what one server takes or hands out,
// every other one knows, and nginx in front of them (its configuration as
// server/README.md gives it) passes the client's real address on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server/store.h"
#include "server/tests/scores_fixture.h"
#include "tests/run_program.h"

namespace {

using namespace scores_test;
using nlohmann::json;

// A submission as a proxy of this machine forwards it from `client`.
httplib::Result post_from(const server_process& server, const std::string& client, const std::string& name,
                          const std::string& text) {
  return server.client().Post("/api/runs", {{"X-Forwarded-For", client}}, submission(name, text),
                              "application/json");
}

std::map<std::string, std::int64_t> stored_scores(const server_process& server) {
  std::map<std::string, std::int64_t> stored;
  httplib::Client reader = server.client();
  for (int offset = 0;; offset += 100) {
    const httplib::Result r =
        reader.Get(std::string("/api/runs?limit=100&offset=").append(std::to_string(offset)));
    if (!r || r->status != 200) return {{"(the table could not be read)", -1}};
    const json page = json::parse(r->body);
    for (const json& e : page["runs"]) stored[e["id"].get<std::string>()] = e["score"].get<std::int64_t>();
    if (page["runs"].size() < 100) return stored;
  }
}

class ManyServers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (database_kind() != "postgresql") GTEST_SKIP() << "servers share a table through PostgreSQL";
    ASSERT_FALSE(s.dir.empty());
    db = fresh_database(s);
  }
  // `n` servers on the one table, each with `extra`.
  void start(int n, const std::vector<std::string>& extra) {
    for (int i = 0; i < n; ++i) {
      servers.push_back(std::make_unique<server_process>(s, db, extra));
      ASSERT_TRUE(servers.back()->started()) << servers.back()->log();
    }
  }

  scratch s;
  std::string db;
  std::vector<std::unique_ptr<server_process>> servers;
};

TEST_F(ManyServers, ShareTheEntriesTheSeedsAndTheLimits) {
  start(3, {"--issued-seeds", "--behind-proxy", "--per-minute", "3"});
  if (HasFatalFailure()) return;

  // A seed handed out by the first server ranks a run at the others.
  const httplib::Result issued =
      servers[0]->client().Post("/api/seeds", {{"X-Forwarded-For", "192.0.2.1"}}, "", "application/json");
  ASSERT_TRUE(issued);
  ASSERT_EQ(issued->status, 201) << issued->body;
  const auto seed = json::parse(issued->body)["seed"].get<std::uint32_t>();
  const made_replay& run = replay_of(s, seed);
  ASSERT_FALSE(run.text.empty());

  // The same run sent to the three at once: one entry, two duplicates of it.
  std::vector<std::pair<int, std::string>> answers(3);  // status, the entry named
  std::atomic<int> ready{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 3; ++i) {
    senders.emplace_back([&, i] {
      ++ready;
      while (ready < 3) std::this_thread::yield();
      const httplib::Result r = post_from(*servers[i], std::string("192.0.2.").append(std::to_string(10 + i)),
                                          std::string("SAME").append(std::to_string(i)), run.text);
      if (r) answers[i] = {r->status, json::parse(r->body, nullptr, false).value("id", r->body)};
    });
  }
  for (std::thread& t : senders) t.join();
  std::map<int, int> statuses;
  std::set<std::string> ids;
  for (const auto& [status, id] : answers) {
    ++statuses[status];
    ids.insert(id);
  }
  EXPECT_EQ(statuses, (std::map<int, int>{{200, 2}, {201, 1}}));
  EXPECT_EQ(ids.size(), 1u) << "the duplicates name the one entry";
  for (const auto& server : servers) EXPECT_EQ(stored_scores(*server).size(), 1u);

  // The seed is used up at every server: another run on it is refused.
  const made_replay& other = replay_of(s, seed, 320);
  for (const auto& server : servers) {
    const httplib::Result again = post_from(*server, "192.0.2.20", "AGAIN", other.text);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 422);
    EXPECT_NE(again->body.find("is used already"), std::string::npos) << again->body;
  }

  // One address, 3 a minute in all: spread over the servers it gets 3, then
  // 429 at each.
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) {
    const httplib::Result r = post_from(*servers[i % 3], "198.51.100.30", "", run.text);
    ASSERT_TRUE(r);
    got.push_back(r->status);
    if (r->status == 429) {
      const int retry = std::atoi(r->get_header_value("Retry-After").c_str());
      EXPECT_GE(retry, 1);
      EXPECT_LE(retry, 60);
    }
  }
  EXPECT_EQ(got, (std::vector<int>{422, 422, 422, 429, 429, 429}));
  // Another address is counted on its own.
  const httplib::Result fresh = post_from(*servers[2], "198.51.100.31", "", run.text);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->status, 422);
}

TEST_F(ManyServers, AKillOfOneInALoadLosesNothingItAcknowledged) {
  constexpr int kRuns = 36;
  std::vector<const made_replay*> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(&replay_of(s, 200 + static_cast<std::uint32_t>(i)));
    ASSERT_FALSE(runs.back()->text.empty());
  }
  start(3, {"--workers", "2"});
  if (HasFatalFailure()) return;

  std::mutex mutex;
  std::map<std::string, std::int64_t> acknowledged;  // id: its best score
  std::vector<int> acknowledged_by(3, 0);
  std::atomic<int> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 6; ++c) {
    clients.emplace_back([&, c] {
      const int at = c % 3;
      for (int i; (i = next++) < kRuns;) {
        const httplib::Result r =
            post_from(*servers[at], "192.0.2.50", std::string("K").append(std::to_string(i)), runs[i]->text);
        if (!r) return;  // its server is gone
        if (r->status == 201) {
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged[json::parse(r->body)["id"].get<std::string>()] =
              *std::max_element(runs[i]->scores.begin(), runs[i]->scores.end());
          ++acknowledged_by[at];
        }
      }
    });
  }
  // The first server killed once it has acknowledged a few.
  for (int i = 0; i < 3000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (acknowledged_by[0] >= 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  servers[0]->kill_now();
  for (std::thread& t : clients) t.join();
  EXPECT_GE(acknowledged_by[0], 3);
  EXPECT_LT(static_cast<int>(acknowledged.size()), kRuns) << "the kill came after the load";
  std::printf("[ postgresql ] killed the first of 3 servers; acknowledged: %d, %d, %d of %d runs\n",
              acknowledged_by[0], acknowledged_by[1], acknowledged_by[2], kRuns);

  // Every run acknowledged by any server is there with its score, at both
  // servers left; nothing is there that was not sent.
  for (int at = 1; at < 3; ++at) {
    const std::map<std::string, std::int64_t> stored = stored_scores(*servers[at]);
    for (const auto& [id, score] : acknowledged) {
      ASSERT_EQ(stored.count(id), 1u) << "acknowledged " << id << " is lost";
      EXPECT_EQ(stored.at(id), score);
    }
    EXPECT_LE(stored.size(), static_cast<std::size_t>(kRuns));
  }
  const check_result check = check_database(s, db);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find(": ok ("), std::string::npos) << check.out;
}

// A table made before the shared limits (schema version 2) is brought up to
// date at the next start, its entries kept; both databases.
TEST(SchemaMigration, BringsATableOfVersion2UpToDate) {
  scratch s;
  const std::string db = fresh_database(s);
  const made_replay& run = replay_of(s, 41);
  ASSERT_FALSE(run.text.empty());
  {
    server_process first(s, db);
    ASSERT_TRUE(first.started()) << first.log();
    const httplib::Result r =
        first.client().Post("/api/runs", submission("OLD", run.text), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    EXPECT_EQ(first.terminate(), 0);
  }
  // What version 3 added, taken away again.
  scores::open_connection(db)->run_script(
      "DROP TABLE address_limits; DROP INDEX issued_seeds_by_age; UPDATE schema_version SET version = 2");

  server_process second(s, db, {"--per-minute", "2"});
  ASSERT_TRUE(second.started()) << second.log();
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    const httplib::Result r =
        second.client().Post("/api/runs", submission("OLD", run.text), "application/json");
    ASSERT_TRUE(r);
    statuses.push_back(r->status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429})) << "the entry is kept, and the limit counts";
  const std::vector<scores::row> version =
      scores::open_connection(db)->query("SELECT version FROM schema_version");
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(version[0].at(0).value_or(""), "3");
  EXPECT_EQ(scores::open_connection(db)->query("SELECT kind FROM address_limits").size(),
            database_kind() == "postgresql" ? 1u : 0u)
      << "PostgreSQL's servers count in the table, SQLite's in the process";
}

// A free port on 127.0.0.1 (taken again by whoever binds it next).
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// One request from the loopback address `from` (127.0.0.2: a client that is
// not the proxy itself), and all of its answer.
std::string request_from(const char* from, int port, const std::string& request) {
  const int fd = connect_from(port, from);
  if (fd < 0) return "no connection";
  timeval wait{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return exchange(fd, request);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return "";
  return text.replace(at, from.size(), to);
}

// nginx from `conf` in a scratch folder of its own, moved to a free port of
// 127.0.0.1 and to the two upstream ports; nothing else of it changed.
class nginx_in_front {
 public:
  nginx_in_front(const std::string& prefix, const std::string& conf, int first, int second)
      : prefix_(prefix), port_(free_port()) {
    std::string ours =
        replaced(conf, "listen 80;", std::string("listen 127.0.0.1:").append(std::to_string(port_)) + ";");
    ours = replaced(ours, "127.0.0.1:8081", std::string("127.0.0.1:").append(std::to_string(first)));
    ours = replaced(ours, "127.0.0.1:8082", std::string("127.0.0.1:").append(std::to_string(second)));
    if (ours.empty()) {
      why_ = "the configuration lacks its listen line or one of its two servers";
      return;
    }
    std::filesystem::create_directories(prefix + "/logs");
    std::ofstream(prefix + "/site.conf") << ours;
    std::ofstream(prefix + "/nginx.conf")
        << "pid " << prefix << "/nginx.pid;\n"
        << "error_log " << prefix << "/logs/error.log;\n"
        << "worker_processes 1;\n"
        << (::geteuid() == 0 ? "user root;\n" : "") << "events { worker_connections 64; }\n"
        << "http {\n  access_log " << prefix << "/logs/access.log;\n"
        << "  client_body_temp_path " << prefix << "/body;\n"
        << "  proxy_temp_path " << prefix << "/proxy;\n"
        << "  include " << prefix << "/site.conf;\n}\n";
    pid_ = fixture::start_program({"/usr/sbin/nginx", "-p", prefix, "-e", prefix + "/logs/error.log", "-c",
                                   prefix + "/nginx.conf", "-g", "daemon off;"},
                                  prefix + "/out", prefix + "/err");
    // Up once it answers (a GET of the page's address: any status).
    for (int i = 0; i < 200 && pid_ > 0 && !ready_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      ready_ =
          request_from("127.0.0.1", port_, "GET /api/info HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
              .rfind("HTTP/1.1 ", 0) == 0;
    }
    if (!ready_) why_ = fixture::read_file(prefix + "/err") + fixture::read_file(prefix + "/logs/error.log");
  }
  ~nginx_in_front() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }
  int port() const { return port_; }

 private:
  std::string prefix_;
  int port_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string why_;
};

TEST_F(ManyServers, BehindNginxAsTheReadmeSetsItUp) {
  if (!std::filesystem::exists("/usr/sbin/nginx"))
    FAIL() << "nginx is not installed (tools/install-deps test)";
  // The configuration the README shows, word for word.
  const std::string conf = fixture::read_file(SKYLANCE_SOURCE_DIR "/server/nginx/skylance-scores.conf");
  ASSERT_FALSE(conf.empty());
  const std::string readme = fixture::read_file(SKYLANCE_SOURCE_DIR "/server/README.md");
  std::string indented;
  for (std::size_t at = 0; at < conf.size();) {
    const std::size_t end = conf.find('\n', at);
    const std::string line = conf.substr(at, end - at);
    indented += (line.empty() ? "" : "    ") + line + "\n";
    at = end + 1;
  }
  EXPECT_NE(readme.find(indented), std::string::npos) << "the README shows server/nginx/skylance-scores.conf";

  start(2, {"--behind-proxy", "--per-minute", "2"});
  if (HasFatalFailure()) return;
  nginx_in_front nginx(s.path("nginx"), conf, servers[0]->port(), servers[1]->port());
  ASSERT_TRUE(nginx.ready()) << nginx.why();
  const int port = nginx.port();

  // Submissions from 127.0.0.2, each claiming another address: counted and
  // logged by the real one, 2 a minute across both servers.
  const made_replay& run = replay_of(s, 31);
  ASSERT_FALSE(run.text.empty());
  std::vector<int> statuses;
  for (int i = 0; i < 4; ++i) {
    const std::string body = submission("PROXIED", run.text);
    std::string request =
        "POST /api/runs HTTP/1.1\r\nHost: scores.example\r\nOrigin: http://scores.example\r\n"
        "Content-Type: application/json\r\nConnection: close\r\nX-Forwarded-For: 203.0.113.";
    request.append(std::to_string(i + 1)).append("\r\nContent-Length: ").append(std::to_string(body.size()));
    request.append("\r\n\r\n").append(body);
    const std::string answer = request_from("127.0.0.2", port, request);
    statuses.push_back(answer.size() > 12 ? std::atoi(answer.c_str() + 9) : -1);
  }
  EXPECT_EQ(statuses, (std::vector<int>{201, 200, 429, 429}));
  const std::string logs = servers[0]->log() + servers[1]->log();
  EXPECT_NE(logs.find(" 127.0.0.2 POST /api/runs 201"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("203.0.113."), std::string::npos) << "a client's own X-Forwarded-For reached a server";

  const std::string page = request_from(
      "127.0.0.2", port, "GET /scores HTTP/1.1\r\nHost: scores.example\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
  EXPECT_NE(page.find("PROXIED"), std::string::npos) << page;
  // The table through the proxy, from both servers (nginx takes turns).
  for (int i = 0; i < 4; ++i) {
    const std::string runs = request_from(
        "127.0.0.2", port, "GET /api/runs HTTP/1.1\r\nHost: scores.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(runs.rfind("HTTP/1.1 200", 0), 0u) << runs;
    EXPECT_NE(runs.find("\"total\":1"), std::string::npos) << runs;
  }
  EXPECT_NE(servers[0]->log().find(" 127.0.0.2 GET /api/runs 200"), std::string::npos) << servers[0]->log();
  EXPECT_NE(servers[1]->log().find(" 127.0.0.2 GET /api/runs 200"), std::string::npos) << servers[1]->log();

  // Eight submissions at once from one address, their bodies still to come,
  // are all that address gets: a ninth is refused by nginx at once, while
  // another address is served.
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(connect_from(port, "127.0.0.3"));
    ASSERT_GE(held.back(), 0);
    const std::string head =
        "POST /api/runs HTTP/1.1\r\nHost: scores.example\r\nContent-Type: application/json\r\n"
        "Content-Length: 1000\r\n\r\n";
    ASSERT_GT(::send(held.back(), head.data(), head.size(), MSG_NOSIGNAL), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // their heads read
  const auto asked = std::chrono::steady_clock::now();
  const std::string ninth = request_from(
      "127.0.0.3", port, "GET /api/info HTTP/1.1\r\nHost: scores.example\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(ninth.rfind("HTTP/1.1 429", 0), 0u) << ninth.substr(0, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
  const std::string other = request_from(
      "127.0.0.4", port, "GET /api/info HTTP/1.1\r\nHost: scores.example\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(other.rfind("HTTP/1.1 200", 0), 0u) << other.substr(0, 200);
  for (int fd : held) ::close(fd);

  // What reaches a server, seen from a listener of the test's in the second
  // server's place: X-Forwarded-For replaced by the real address, not added to.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size), 0);
  std::mutex mutex;
  std::vector<std::string> seen;  // the heads of the requests that reached it
  std::atomic<bool> done{false};
  std::thread listener([&] {
    while (!done) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buffer[4096];
      for (ssize_t n;
           head.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;)
        head.append(buffer, static_cast<std::size_t>(n));
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(c);
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(head);
    }
  });
  auto forwarded_runs = [&] {  // the X-Forwarded-For of the GET /api/runs it saw, if one
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& head : seen) {
      if (head.rfind("GET /api/runs ", 0) != 0) continue;
      const std::size_t at = head.find("\r\nX-Forwarded-For: ");
      return at == std::string::npos ? std::string("(none)")
                                     : head.substr(at + 19, head.find("\r\n", at + 2) - at - 19);
    }
    return std::string();
  };
  {
    nginx_in_front watched(s.path("nginx-watched"), conf, servers[0]->port(), ntohs(a.sin_port));
    ASSERT_TRUE(watched.ready()) << watched.why();
    for (int i = 0; i < 4 && forwarded_runs().empty(); ++i) {
      request_from("127.0.0.2", watched.port(),
                   "GET /api/runs HTTP/1.1\r\nHost: scores.example\r\nX-Forwarded-For: 203.0.113.9\r\n"
                   "Connection: close\r\n\r\n");
    }
  }
  done = true;
  listener.join();
  ::close(fd);
  const std::string forwarded = forwarded_runs();
  EXPECT_EQ(forwarded, "127.0.0.2");
}

}  // namespace
