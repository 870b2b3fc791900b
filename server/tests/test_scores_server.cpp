// SPDX-License-Identifier: MIT
// The score server end to end, as a community runs it: a skylance-scores
// process on 127.0.0.1 with its own database (SQLite, or PostgreSQL under
// tests/with-postgres), spoken to over HTTP. Every case runs against both
// databases.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/replay/replay_file.h"
#include "server/pages.h"
#include "server/store.h"
#include "server/tests/scores_fixture.h"
#include "server/verifier.h"
#include "tests/run_program.h"

namespace {

using namespace scores_test;
using nlohmann::json;

// The largest score of a run, the figure the table ranks it by. The list must not be empty, since
// the iterator is dereferenced unchecked; SetUp asserts that good has scores before the first
// call.
std::uint32_t best(const std::vector<std::uint32_t>& scores) {
  return *std::max_element(scores.begin(), scores.end());
}

// Joins the scores with single spaces and none at either end, so {120, 45} gives "120 45". The
// tests rely on this exact form twice: in the refusal that lists replayed scores, and when they
// write the scores column of the runs table directly.
std::string score_text(const std::vector<std::uint32_t>& scores) {
  std::string t;
  for (std::uint32_t v : scores) {
    if (!t.empty()) t += ' ';
    t.append(std::to_string(v));
  }
  return t;
}

// Opens a new client for each call, so no connection is shared between submissions or between
// threads that post at once. The result is false when no answer came, which the kill tests use to
// notice that the server has gone.
httplib::Result post_run(const server_process& server, const std::string& name, const std::string& text) {
  return server.client().Post("/api/runs", submission(name, text), "application/json");
}

// Reads a single page of at most 100 entries. The largest table built in these tests has 32, so
// one page holds all of it; a test that stores more would need offsets, as stored_scores uses.
json runs_of(const server_process& server) {
  const httplib::Result r = server.client().Get("/api/runs?limit=100");
  // A table that cannot be had reads as none, with the answer there was.
  if (!r || r->status != 200)
    return json{{"total", -1}, {"runs", json::array()}, {"answer", r ? r->status : -1}};
  return json::parse(r->body);
}

// A raw connection, to send what no well-behaved client would.
int connect_to(int port) {
  // Sockets from here are blocking, so a recv on one waits unless the caller passes MSG_DONTWAIT
  // or polls first. The caller owns the descriptor and closes it; -1 means no connection was made,
  // which the SIGTERM test uses to show that nothing listens any more.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A replay as the game's writer writes it.
std::string written_form(const std::string& text) {
  // Parses the text and prints it again from the parsed parts, so comments, blank lines and
  // spacing are lost while the header, the key events and the end line remain. The text must have
  // its end line, as r.end is dereferenced. A parse failure returns a message instead, which then
  // fails the caller's comparison and says why.
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text, r, error)) return "damaged: " + error.message;
  std::string out = replay::header_line(r.head);
  for (const replay::KeyEvent& e : r.events) out += replay::event_line(e);
  return out + replay::end_line(*r.end);
}

// Sends `request` on a connection of its own and gives all of the answer.
std::string raw_request(int port, const std::string& request) {
  // exchange reads until the connection ends, so the request has to ask for Connection: close or
  // be one that the server itself hangs up on; otherwise the read waits out the server's idle
  // time.
  const int fd = connect_to(port);
  if (fd < 0) return "no connection";
  return exchange(fd, request);
}

// Gives each test its own folder, database and known good run. Members are destroyed in reverse
// order, so the folder goes last, and servers declared inside a test body are stopped before any
// of these members go.
class ScoresServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(s.dir.empty());
    db = fresh_database(s);
    // Seed 11 with the default of 300 presentations. The tests below edit its text by searching
    // for "# end 300 quit", so changing that default breaks them.
    good = replay_of(s, 11);
    ASSERT_FALSE(good.scores.empty());
    // Called after the check above because best needs a non-empty list. A run of 0 points would
    // also make the comparisons of scores and ranks say very little.
    ASSERT_GT(best(good.scores), 0u) << "the fixture's run scores points";
  }

  scratch s;
  std::string db;
  made_replay good;
};

TEST_F(ScoresServer, ProvesEverySubmissionAndStoresOnlyWhatItReplayed) {
  // The limit leaves room for the real replays here, while the case that pads a replay with 270000
  // more bytes goes past 262144 on the padding alone.
  server_process server(s, db, {"--max-body", "262144"});
  ASSERT_TRUE(server.started()) << server.log();
  std::string other_data = good.text;
  // The 6 steps over " data " itself, and the 16 characters after it are exchanged for 16 others.
  // The header keeps its length and layout, so the refusal has to come from the value and not from
  // a malformed line.
  other_data.replace(other_data.find(" data ") + 6, 16, "0123456789abcdef");
  std::string damaged = good.text;
  // The search includes the line break so that it matches at the start of a line, and the +1
  // leaves that break in place. The six characters "8 0x39" become "8 0x3g", where g is no
  // hexadecimal digit.
  damaged.replace(damaged.find("\n8 0x39") + 1, 6, "8 0x3g");
  const std::string cut = good.text.substr(0, good.text.rfind("# end"));
  std::string commented = good.text;
  // Goes in after the header line, so the header stays first. The text differs from the good run's
  // in bytes but not in events, which is why the answer expected for it is a duplicate.
  commented.insert(commented.find('\n') + 1, "# a note of the player's\n\n");
  commented.replace(commented.find("\n8 0x39") + 1, 6, "8   0x39  # fire");
  // Claims one score, 1000 above the best that was reached. The expected refusal quotes both the
  // claimed list and the replayed one.
  const std::string higher = with_scores(good.text, score_text({best(good.scores) + 1000}));
  const std::string markup = "<b>&\"x'</b>";
  const std::string sql = "'); DROP TABLE--";
  const std::vector<std::uint32_t> markup_scores = replay_of(s, 2).scores;
  // Copies: the same best game whatever the file says around it.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    // When the pattern is missing, find gives npos and replace throws std::out_of_range. A change
    // in the replay format therefore stops the test here, rather than letting an unedited replay
    // pass as a copy.
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string own_version = std::string("version ") + replay::program_version();
  const std::string other_version = replaced(good.text, own_version, "version 9");
  // The recorded end is 300, the default length of replay_of. Moving it by one presentation
  // changes the file but not the best game in it.
  const std::string end_moved = replaced(good.text, "# end 300 quit", "# end 301 quit");
  // A run whose one game ends (the game-over screen) before its end.
  const made_replay& finished = replay_of(s, 5, 16000);
  // Two of the added key lines fall before the old end at 16000 and two after it, and the end
  // moves to 16400. The one game was over before any of them, so the run must still count as the
  // FIN entry.
  const std::string keys_after = replaced(finished.text, "# end 16000 quit",
                                          "15995 0x2a\n15996 0xaa\n16100 0x1c\n16101 0x9c\n# end 16400 quit");
  // Seed 4 is sent nowhere else in this test, so this run has no entry to be a duplicate of. The
  // good run under version 9 is answered 200 as a copy, while this one is refused for its version.
  const std::string fresh_other_version = replaced(replay_of(s, 4).text, own_version, "version 9");

  struct submission_case {
    const char* what;
    std::string body;
    int status;
    std::string says;  // in the answer
  };
  // The order matters, because the cases share one table. ACE has to be stored before its copies
  // are sent, and FIN before the version with added keys. Seed 3 is refused under three bad names
  // and then accepted under the SQL name, which shows that a refused submission does not use up
  // its run.
  const std::vector<submission_case> cases = {
      {"a good run", submission("ACE", good.text), 201, "\"score\":" + std::to_string(best(good.scores))},
      {"the same replay again", submission("ACE again", good.text), 200, "\"duplicate\":true"},
      {"the same run with comments, blank lines and spaces added", submission("ACE again", commented), 200,
       "\"duplicate\":true"},
      {"the same run under another version", submission("THIEF", other_version), 200, "\"duplicate\":true"},
      {"the same run with its end moved on", submission("THIEF", end_moved), 200, "\"duplicate\":true"},
      {"a finished game", submission("FIN", finished.text), 201, "\"rank\":"},
      {"that game with keys and a later end added after it", submission("THIEF", keys_after), 200,
       "\"duplicate\":true"},
      {"a new run of another version", submission("X", fresh_other_version), 422,
       std::string("refused: it was recorded by Skylance 9: this table ranks runs of Skylance ") +
           replay::program_version()},
      {"a damaged replay", submission("X", damaged), 422, "refused: the replay is damaged: line 6: "},
      {"one from other data files", submission("X", other_data), 422, "recorded with other data files"},
      {"a cut-short run", submission("X", cut), 422, "cut short"},
      {"a higher score than it reaches", submission("X", higher), 422,
       "scores " + std::to_string(best(good.scores) + 1000) + " recorded, scores " + score_text(good.scores) +
           " replayed"},
      {"a body over the limit", submission("X", good.text + std::string(270000, '#')), 413,
       "larger than 262144 bytes"},
      {"not JSON", "replay=" + good.text, 400, "not a JSON object"},
      {"an empty name", submission("", replay_of(s, 3).text), 422, "the name is empty"},
      {"a name of 17 characters", submission("ABCDEFGHIJKLMNOPQ", replay_of(s, 3).text), 422,
       "longer than 16"},
      {"a name with a line break", submission("A\nB", replay_of(s, 3).text), 422, "not printable"},
      {"a name with markup", submission(markup, replay_of(s, 2).text), 201, "\"rank\":"},
      {"a name with SQL in it", submission(sql, replay_of(s, 3).text), 201, "\"rank\":"},
  };
  for (const submission_case& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result r = server.client().Post("/api/runs", c.body, "application/json");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_NE(r->body.find(c.says), std::string::npos) << r->body;
    if (c.status >= 400) {
      // The count is of line breaks, so a refusal has to be a single line that ends in one.
      EXPECT_EQ(std::count(r->body.begin(), r->body.end(), '\n'), 1) << "one plain line: " << r->body;
    }
    // The server's temporary folders have names that start with this prefix, so finding it in an
    // answer would mean that a path of the machine had reached the client.
    EXPECT_EQ(r->body.find("skylance-scores-"), std::string::npos) << "no path of the server's: " << r->body;
  }

  // Four entries, each with the scores its replay reached, under the name
  // that sent it first.
  const json table = runs_of(server);
  // The four are the cases answered 201: ACE, FIN, the markup name and the SQL name. The
  // duplicates and the refusals add nothing.
  ASSERT_EQ(table["total"], 4) << table.dump();
  std::map<std::string, json> by_name;
  // A later entry would overwrite an earlier one of the same name, so the size check that follows
  // also shows that the four names differ.
  for (const json& e : table["runs"]) by_name[e["name"].get<std::string>()] = e;
  ASSERT_EQ(by_name.size(), 4u) << table.dump();
  EXPECT_EQ(by_name.count("THIEF"), 0u) << table.dump();
  EXPECT_EQ(by_name["FIN"]["scores"], json(finished.scores));
  EXPECT_EQ(by_name["ACE"]["score"], best(good.scores));
  EXPECT_EQ(by_name["ACE"]["scores"], json(good.scores));
  EXPECT_EQ(by_name[markup]["scores"], json(markup_scores));
  EXPECT_EQ(by_name.count(sql), 1u);
  // Ranks follow the scores, equal scores sharing one.
  for (const json& e : table["runs"]) {
    // Counts the entries with a strictly higher score and expects the rank to be one more. With
    // scores 50, 40, 40 and 10 the counts are 0, 1, 1 and 3, so the ranks are 1, 2, 2 and 4: a tie
    // shares a rank and the next one is skipped.
    long better = 0;
    for (const json& o : table["runs"]) better += o["score"] > e["score"] ? 1 : 0;
    EXPECT_EQ(e["rank"], better + 1) << e.dump();
  }

  // The run as stored is the file submitted in the form the game writes, and
  // the page links to it.
  const std::string id = by_name["ACE"]["id"];
  const httplib::Result file = server.client().Get("/runs/" + id + ".replay");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->status, 200);
  // Compared with the rewritten form and not with the bytes sent, because the server stores the
  // parsed run in the writer's layout.
  EXPECT_EQ(file->body, written_form(good.text));
  const httplib::Result page = server.client().Get("/scores");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("href=\"/?replay=/runs/" + id + ".replay\""), std::string::npos);
  EXPECT_NE(page->body.find("&lt;b&gt;&amp;&quot;x&#39;&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page->body.find(markup), std::string::npos) << "the name is never shown as markup";
  EXPECT_NE(page->body.find("&#39;); DROP TABLE--"), std::string::npos);
  const httplib::Result missing = server.client().Get("/runs/0123456789abcdef.replay");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  // One log line a request (written once the answer is out), the reason of
  // each refusal in it.
  std::string log;
  std::size_t posts = 0;
  // Reads the log again up to 200 times, 10 ms apart, so about 2 s in all. A log line is written
  // after its answer, so the last ones may not be there when the client already has its reply.
  for (int wait = 0; wait < 200 && posts < cases.size(); ++wait) {
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = server.log();
    posts = 0;
    // Starts counting at the top of the log on each try, since posts was reset. The ++at moves one
    // character past a match; without it find would return the same place for ever.
    for (std::size_t at = 0; (at = log.find(" POST /api/runs ", at)) != std::string::npos; ++at) ++posts;
  }
  EXPECT_EQ(posts, cases.size()) << log;
  EXPECT_NE(log.find("refused: the replay is damaged: line 6"), std::string::npos) << log;
}

TEST_F(ScoresServer, RefusesASubmissionOnItsHeadAtOnce) {
  server_process server(s, db, {"--max-body", "65536"});
  ASSERT_TRUE(server.started()) << server.log();
  const std::string own = "127.0.0.1:" + std::to_string(server.port());
  // An empty name is refused with 422 and its own message once the body has been read and parsed.
  // That tells a request that got past its head from one refused on it, and it stores nothing, so
  // the table can be checked for 0 entries at the end.
  const std::string body = submission("", good.text);  // a name the table refuses, once past the head
  // The headers passed in must each end with a line break, because the one added after them is the
  // blank line that ends the head. Connection: close lets raw_request read to the end.
  auto post = [&](const std::string& headers, const std::string& content) {
    return "POST /api/runs HTTP/1.1\r\nHost: " + own + "\r\nConnection: close\r\n" + headers + "\r\n" +
           content;
  };
  auto sized = [&](const std::string& type, const std::string& content) {
    return post("Content-Type: " + type + "\r\nContent-Length: " + std::to_string(content.size()) + "\r\n",
                content);
  };
  std::string chunked;
  // Each chunk holds 0x10000 = 65536 bytes, and 48 of them make 3145728 bytes. The first chunk
  // alone reaches the limit of 65536 and the second goes past it, so the refusal can come long
  // before the whole body has been read.
  for (int i = 0; i < 48; ++i) chunked += "10000\r\n" + std::string(0x10000, ' ') + "\r\n";  // 3 MiB
  chunked += "0\r\n\r\n";
  // The body in chunks of 1000 bytes, the first with an extension.
  std::string in_chunks;
  for (std::size_t at = 0; at < body.size(); at += 1000) {
    const std::string piece = body.substr(at, 1000);
    char size[32];
    // Chunk sizes are written in hexadecimal: a full piece of 1000 bytes gives "3e8", and the last
    // piece gives whatever is left. The extension after the semicolon belongs to the size line and
    // must not end up in the body.
    std::snprintf(size, sizeof size, at == 0 ? "%zx;part=first\r\n" : "%zx\r\n", piece.size());
    in_chunks += size + piece + "\r\n";
  }
  in_chunks += "0\r\n\r\n";
  struct head_case {
    const char* what;
    std::string request;
    const char* answer;  // how the answer starts
    const char* says;
  };
  // In the cases answered 422 the request passed the checks on its head and the name was read. The
  // others must be answered from the head, or as soon as a chunked body grows too large. The 100
  // Continue case has the 422 directly after the interim answer, so a second 100 would fail it.
  const head_case cases[] = {
      {"JSON from the page's own origin", sized("application/json; charset=utf-8", body), "HTTP/1.1 422",
       "the name is empty"},
      {"a form", sized("application/x-www-form-urlencoded", "name=X&replay=" + good.text), "HTTP/1.1 415",
       "a submission is JSON"},
      {"plain text", sized("text/plain", body), "HTTP/1.1 415", "a submission is JSON"},
      {"no type", post("Content-Length: " + std::to_string(body.size()) + "\r\n", body), "HTTP/1.1 415",
       "a submission is JSON"},
      {"another site's page",
       post("Origin: http://example.com\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n",
            body),
       "HTTP/1.1 403", "another site's page"},
      {"a page with no origin",
       post("Origin: null\r\nContent-Type: application/json\r\nContent-Length: 2\r\n", "{}"), "HTTP/1.1 403",
       "another site's page"},
      {"the server's own page",
       post("Origin: http://" + own + "\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n",
            body),
       "HTTP/1.1 422", "the name is empty"},
      {"JSON in chunks", post("Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n", in_chunks),
       "HTTP/1.1 422", "the name is empty"},
      {"JSON after 100 Continue, once",
       post("Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n",
            body),
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 422", "the name is empty"},
      {"no Content-Length", post("Content-Type: application/json\r\n", body), "HTTP/1.1 400",
       "needs its Content-Length"},
      {"a Content-Length of -1", post("Content-Type: application/json\r\nContent-Length: -1\r\n", body),
       "HTTP/1.1 400", "not a length"},
      {"a Content-Length past the limit",
       post("Content-Type: application/json\r\nContent-Length: 99999999999\r\n", body), "HTTP/1.1 413",
       "larger than 65536 bytes"},
      {"a chunked body past the limit",
       post("Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n", chunked), "HTTP/1.1 413",
       "larger than 65536 bytes"},
  };
  for (const head_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = raw_request(server.port(), c.request);
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer.substr(0, 300);
    EXPECT_NE(answer.find(c.says), std::string::npos) << answer.substr(0, 300);
    // Bounds the whole exchange, up to the close. A server that waited for a body whose length was
    // missing, negative or 99999999999 would run past this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "answered at once";
  }
  EXPECT_EQ(runs_of(server)["total"], 0);
}

TEST_F(ScoresServer, ServesOnlyTheFilesOfItsWebFolder) {
  server_process server(s, db);
  ASSERT_TRUE(server.started()) << server.log();
  struct path_case {
    const char* path;
    int status;
    const char* says;
  };
  // The climbing paths are variations on one theme: %2e is a dot and %2f a slash, so
  // "/sub/..%2f..%2fsecret.txt" decodes to "/sub/../../secret.txt". The refusals all read 404 "not
  // found", so an answer does not tell an existing file outside the folder from a missing one.
  const path_case cases[] = {
      {"/", 200, "the game's page"},
      {"/index.html", 200, "the game's page"},
      {"/sub/game.js", 200, "the game's script"},
      {"/../secret.txt", 404, "not found"},
      {"/sub/../../secret.txt", 404, "not found"},
      {"/%2e%2e/secret.txt", 404, "not found"},
      {"/sub/..%2f..%2fsecret.txt", 404, "not found"},
      {"/out.txt", 404, "not found"},  // a link that leads out of the folder
      {"/.hidden", 404, "not found"},
      {"/sub/", 404, "not found"},  // no folder is listed
      {"/sub", 404, "not found"},
      {"/nothing.js", 404, "not found"},
  };
  for (const path_case& c : cases) {
    SCOPED_TRACE(c.path);
    // Sent as it stands: a raw request line, nothing tidied by a client.
    const std::string answer = raw_request(
        server.port(), std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << answer;
    EXPECT_NE(answer.find(c.says), std::string::npos) << answer;
    EXPECT_EQ(answer.find("outside the web folder"), std::string::npos);
  }
}

TEST_F(ScoresServer, RefusesRequestHeadsOverItsLimit) {
  server_process server(s, db);
  ASSERT_TRUE(server.started()) << server.log();
  // Builds numbered header lines, each "X-H", its number, ": ", the filler and a line break. With
  // a filler of 60 a line takes 68 to 70 bytes, so 100 lines make 6890 bytes and 300 make 20890.
  auto headers = [](int count, int length) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text.append("X-H")
          .append(std::to_string(i))
          .append(": ")
          .append(std::string(length, 'a'))
          .append("\r\n");
    return text;
  };
  struct head_case {
    const char* what;
    std::string headers;
    const char* answer;  // how the answer starts
  };
  // The second case accepts any status from 400 to 499, while the third must be 431. The first
  // keeps the limit from being set so low that ordinary heads fail.
  const head_case cases[] = {
      {"a head of 7 KB", headers(100, 60), "HTTP/1.1 200"},
      {"one header line of 20 KB", headers(1, 20000), "HTTP/1.1 4"},
      {"300 header lines, 20 KB in all", headers(300, 60), "HTTP/1.1 431"},
  };
  for (const head_case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    const std::string answer =
        raw_request(server.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + c.headers + "\r\n");
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer.substr(0, 200);
    // Answered and closed at once: what follows a broken head is not read as a request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Wrapped in a string_view so that the characters are compared; two plain const char pointers
    // would compare addresses. On a refusal the page must be absent from all that was read up to
    // the close, which would also show a second answer on the same connection.
    if (std::string_view(c.answer) != "HTTP/1.1 200") {
      EXPECT_EQ(answer.find("the game's page"), std::string::npos);
    }
  }
  EXPECT_TRUE(server.log_shows("refused: a request head of")) << server.log();
}

TEST_F(ScoresServer, CutsOffSlowClientsAndServesOthersMeanwhile) {
  // Two threads, so that two slow clients are enough to take both if a connection held a worker.
  // The head gets 1 s and a body 5000 bytes a second, both far quicker than a client that sends a
  // byte every 200 ms.
  server_process server(
      s, db, {"--header-seconds", "1", "--body-rate", "5000", "--request-seconds", "4", "--threads", "2"});
  ASSERT_TRUE(server.started()) << server.log();
  struct slow_case {
    const char* what;
    std::string start;  // sent at once
    bool trickles;      // then one byte every 200 ms
    const char* logged;
  };
  const std::string post = "POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  // The first case sends nothing at all and still counts as a late head. The body cases send a
  // complete head, so the limit that applies is the rate and not the time for a head, and the
  // expected log line tells the two apart.
  const slow_case cases[] = {
      {"a head never sent", "", false, "cut off: the request's head took longer than 1 s"},
      {"a head a byte at a time", "GET / HTTP/1.1\r\n", true,
       "cut off: the request's head took longer than 1 s"},
      {"a body of 5000 bytes a byte at a time", post + "Content-Length: 5000\r\n\r\n", true,
       "cut off: the body came slower than 5000 bytes a second"},
      {"a chunked body a byte at a time", post + "Transfer-Encoding: chunked\r\n\r\n", true,
       "cut off: the body came slower than 5000 bytes a second"},
      {"a body after 100 Continue a byte at a time",
       post + "Content-Length: 5000\r\nExpect: 100-continue\r\n\r\n", true,
       "cut off: the body came slower than 5000 bytes a second"},
  };
  for (const slow_case& c : cases) {
    SCOPED_TRACE(c.what);
    // As many of them as the server has workers: a worker held by one would
    // leave nobody for the others.
    std::vector<int> fds;
    for (int i = 0; i < 2; ++i) {
      fds.push_back(connect_to(server.port()));
      ASSERT_GE(fds.back(), 0);
      // Sending zero bytes returns 0, which the assertion below would take for a failure, so the
      // case without a start skips it.
      if (!c.start.empty()) {
        ASSERT_GT(::send(fds.back(), c.start.data(), c.start.size(), MSG_NOSIGNAL), 0);
      }
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t closed = 0;
    std::string answer;
    while (closed < fds.size() && std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
      // Taken by reference because a closed connection is marked by writing -1 into the vector.
      // Later rounds and the clean-up after the loop skip it by that mark.
      for (int& fd : fds) {
        if (fd < 0) continue;
        // MSG_NOSIGNAL makes a send to a closed connection return -1; otherwise SIGPIPE would end
        // the test process. A failed send counts as being cut off.
        bool gone = c.trickles && ::send(fd, "X", 1, MSG_NOSIGNAL) <= 0;
        char b[256];
        // Must not wait: the loop also has to feed the other slow client and time the request of a
        // third one. After a failed send nothing is read and n is 0.
        const ssize_t n = gone ? 0 : ::recv(fd, b, sizeof b, MSG_DONTWAIT);
        if (n > 0) answer.append(b, static_cast<std::size_t>(n));
        // A recv of 0 is an orderly close. EAGAIN or EWOULDBLOCK mean that nothing has arrived
        // yet, and any other error, such as a reset, means that the connection is over.
        gone = gone || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        if (gone) {
          ::close(fd);
          fd = -1;
          ++closed;
        }
      }
      // Others are served at once while they trickle.
      const auto asked = std::chrono::steady_clock::now();
      // Asked in each round while the slow clients are still connected, with 5 seconds given to
      // the client instead of the default 60, so a server with both threads stuck fails the test
      // soon.
      const httplib::Result info = server.client(5).Get("/api/info");
      ASSERT_TRUE(info);
      EXPECT_EQ(info->status, 200);
      EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1000));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
    // The time runs from after both connections were made. It has to stay below 4 s, the value of
    // --request-seconds, and the log has to name the limit on the head or on the body rate. An
    // interim "100 Continue" in the answer is allowed, as the last check looks for a 2xx status.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(closed, fds.size()) << "a slow client is still connected after 8 s";
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_TRUE(server.log_shows(c.logged)) << server.log();
    // Cut off, never served.
    EXPECT_EQ(answer.find("HTTP/1.1 2"), std::string::npos) << answer;
  }
  EXPECT_EQ(runs_of(server)["total"], 0);
}

// What the server has sent on `fd` within `ms`, and whether it then closed.
struct heard {
  std::string answer;
  bool closed = false;
};
// Collects what arrives until the peer closes or the time is up, whichever comes first. The
// deadline is fixed at the start, so a peer that keeps sending small pieces cannot extend it. The
// descriptor stays open and belongs to the caller.
heard listen_to(int fd, int ms) {
  heard h;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!h.closed) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // Each poll gets just the time that remains. A timeout and a poll error both leave the loop
    // with closed still false.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // poll has reported the socket, so this does not block. A reset counts as closed, the same as
    // an orderly end.
    if (n <= 0) {
      h.closed = true;
    } else {
      h.answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return h;
}

TEST_F(ScoresServer, SlowConnectionsFromOneAddressDoNotSlowAnother) {
  struct many_case {
    const char* what;
    std::vector<std::string> options;
    int held;  // of the 50, the connections the server keeps
  };
  // With the default limit 8 of the 50 connections are kept and 42 refused. With 64 all 50 are
  // kept and none refused, which is more than six for each of the 8 threads, so a server that tied
  // a thread to a connection would have none left.
  const many_case cases[] = {
      // The default limit: the rest refused at once.
      {"the limit of 8 an address", {}, 8},
      // All of them held, more than the threads: the threads still serve.
      {"a limit of 64 an address, 8 threads", {"--per-address", "64", "--threads", "8"}, 50},
  };
  // Ends after a header line without the blank line that finishes a head, so the server goes on
  // waiting for more. Together with the 60 s for a head below, that keeps the connection
  // unanswered while the others are timed.
  const std::string head = "GET /scores HTTP/1.1\r\nHost: x\r\n";
  for (const many_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--header-seconds", "60"});
    server_process server(s, db, options);
    ASSERT_TRUE(server.started()) << server.log();
    std::vector<int> slow;
    int refused = 0;
    for (int i = 0; i < 50; ++i) {
      const int fd = connect_from(server.port(), "127.0.0.2");
      ASSERT_GE(fd, 0);
      ASSERT_GT(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), 0);
      // The connections are made one after another, so the first c.held of them are the ones
      // expected to fit under the limit and the rest are expected to be turned away.
      if (i < c.held) {
        slow.push_back(fd);
        continue;
      }
      // Past the limit: refused and closed at once.
      const auto start = std::chrono::steady_clock::now();
      const heard h = listen_to(fd, 3000);
      ::close(fd);
      EXPECT_EQ(h.answer.rfind("HTTP/1.1 429", 0), 0u) << h.answer;
      EXPECT_TRUE(h.closed);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
      ++refused;
    }
    EXPECT_EQ(refused, 50 - c.held);
    // Another address meanwhile, while the slow ones trickle a header line each.
    std::vector<long long> times;
    for (int i = 0; i < 20; ++i) {
      // The 11 is the length of the line with its break. Twenty rounds add 220 bytes to each head,
      // far less than the head of nearly 7 KB that the server accepts, so the size limit does not
      // come into play.
      for (int fd : slow) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
      const auto start = std::chrono::steady_clock::now();
      const httplib::Result r = server.client(30).Get("/scores");
      times.push_back(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
              .count());
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "[ slow ] %zu slow connections held from 127.0.0.2: GET /scores from 127.0.0.1 p50 %lld ms, max %lld "
        "ms\n",
        slow.size(), times[times.size() / 2], times.back());
    // The slowest of the 20 requests is what counts, and after the sort that is the last. The
    // printed p50 is times[10], the upper of the two middle values.
    EXPECT_LT(times.back(), 1500);
    // The slow ones were held all along: none was answered or closed.
    for (int fd : slow) {
      const heard h = listen_to(fd, 0);
      EXPECT_TRUE(h.answer.empty() && !h.closed) << h.answer;
      ::close(fd);
    }
    if (c.held < 50) {
      EXPECT_TRUE(server.log_shows("more connections at once from this address than its limit"))
          << server.log();
    }
  }
}

TEST_F(ScoresServer, BehindAProxyTheProxyIsNotHeldToTheLimitOfAnAddress) {
  server_process server(s, db, {"--behind-proxy", "--per-address", "2", "--header-seconds", "60"});
  ASSERT_TRUE(server.started()) << server.log();
  // Holds the connections in the order they were made: 0 to 4 from the proxy's address, 5 to 7
  // from 127.0.0.3. The indexes matter in the loop below.
  std::vector<int> open;
  // The proxy's connections carry many clients.
  for (int i = 0; i < 5; ++i) open.push_back(connect_from(server.port(), "127.0.0.1"));
  // Any other peer reached the server past the proxy: it is one client.
  for (int i = 0; i < 3; ++i) open.push_back(connect_from(server.port(), "127.0.0.3"));
  for (std::size_t i = 0; i < open.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(open[i], 0);
    const heard h = listen_to(open[i], i == 7 ? 3000 : 300);
    if (i == 7) {
      EXPECT_EQ(h.answer.rfind("HTTP/1.1 429", 0), 0u) << h.answer;
      EXPECT_TRUE(h.closed);
    } else {
      EXPECT_TRUE(h.answer.empty() && !h.closed) << h.answer;
    }
  }
  for (int fd : open) ::close(fd);
}

// `count` connections opened at once, each sending `request`: every answer
// (empty where the connection was reset or never made) and the slowest one.
struct burst_result {
  std::vector<std::string> answers;
  std::chrono::milliseconds slowest{0};
};
// Drives all the connections from one thread with poll, so that they are in progress together. A
// connection goes from connecting to sent to done, and it is done when the server closes it. The
// request needs an answer that ends in a close, or the connection stays open until the 10 s are
// over.
burst_result burst(int port, int count, const std::string& request) {
  struct conn {
    int fd = -1;
    bool sent = false;
    bool done = false;
    std::string answer;
    std::chrono::steady_clock::time_point finished;
  };
  std::vector<conn> conns(static_cast<std::size_t>(count));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto start = std::chrono::steady_clock::now();
  for (conn& c : conns) {
    // Non-blocking, so connect returns while the handshake is still going on and the next one
    // starts at once. With blocking sockets the connections would be made one by one and there
    // would be no burst.
    c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  std::size_t open = conns.size();
  while (open > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    // Built anew each round from the connections not yet done. One that has not sent waits to
    // become writable, which is how a non-blocking connect reports its end; one that has sent
    // waits for the answer.
    std::vector<pollfd> fds;
    for (conn& c : conns) {
      if (!c.done) fds.push_back({c.fd, static_cast<short>(c.sent ? POLLIN : POLLOUT), 0});
    }
    ::poll(fds.data(), fds.size(), 100);
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      // Matching by descriptor works because none is closed before the loop is over, so a number
      // is not used again for another connection.
      conn& c = *std::find_if(conns.begin(), conns.end(), [&](const conn& x) { return x.fd == p.fd; });
      if (!c.sent) {
        // A connection that could not be made is reported by poll too, and this send then fails. A
        // send that succeeds goes back to poll, as the answer will hardly be there yet.
        c.sent = ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
        if (c.sent) continue;
      }
      char buffer[4096];
      // After a failed send nothing is received and errno is still the one that send set. EAGAIN
      // then leaves the connection for another round, while a refusal or a reset marks it done
      // with an empty answer.
      const ssize_t n = c.sent ? ::recv(c.fd, buffer, sizeof buffer, 0) : -1;
      if (n > 0) {
        c.answer.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EAGAIN) {
        c.done = true;
        c.finished = std::chrono::steady_clock::now();
        --open;
      }
    }
  }
  burst_result r;
  for (conn& c : conns) {
    ::close(c.fd);
    r.answers.push_back(c.answer);
    // A connection still unfinished at the end counts with its time up to now, so one that hangs
    // pushes the slowest past 10 s and does not drop out of the figure.
    const auto took = c.done ? c.finished - start : std::chrono::steady_clock::now() - start;
    r.slowest = std::max(r.slowest, std::chrono::duration_cast<std::chrono::milliseconds>(took));
  }
  return r;
}

TEST_F(ScoresServer, OneListenerAPortAndA503AtOncePastTheLimit) {
  // The address limit is 1000 because the 6 idle connections and the 300 of the burst share one
  // address; with the default of 8 they would meet the 429 for an address before the 503 for the
  // whole server. The 30 s for a head keep the idle ones from being cut off during the burst.
  server_process server(s, db, {"--connections", "6", "--per-address", "1000", "--header-seconds", "30"});
  ASSERT_TRUE(server.started()) << server.log();
  // A second server on the same port does not start beside it.
  server_process second(s, fresh_database(s), {"--listen", "127.0.0.1:" + std::to_string(server.port())});
  EXPECT_FALSE(second.started());
  EXPECT_NE(second.log().find("cannot listen on 127.0.0.1:" + std::to_string(server.port()) +
                              ": the port is in use"),
            std::string::npos)
      << second.log();

  // Six connections open, the most it holds, by clients that say nothing:
  // every connection of a burst past them gets the 503 at once, none a
  // reset or a SYN sent again (a second late).
  std::vector<int> idle;
  for (int i = 0; i < 6; ++i) {
    idle.push_back(connect_to(server.port()));
    ASSERT_GE(idle.back(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // taken
  }
  const burst_result r = burst(server.port(), 300, "GET /api/info HTTP/1.1\r\nHost: x\r\n\r\n");
  for (int fd : idle) ::close(fd);
  // Counts an answer when it has both the status and the Retry-After value. A connection that was
  // reset or never made has an empty answer and is left out, so the expected 300 also means that
  // none was lost.
  const auto busy = std::count_if(r.answers.begin(), r.answers.end(), [](const std::string& a) {
    return a.rfind("HTTP/1.1 503", 0) == 0 && a.find("Retry-After: 2") != std::string::npos;
  });
  EXPECT_EQ(busy, 300);
  std::printf("[ burst ] 300 connections past the limit, the slowest answered in %lld ms\n",
              static_cast<long long>(r.slowest.count()));
  EXPECT_LT(r.slowest, std::chrono::milliseconds(1000));
  // Served again once they have gone.
  int status = 0;
  // Tries for about 3 s, since the server may take a moment to notice that the idle connections
  // were closed and until then may still refuse.
  for (int i = 0; i < 30 && status != 200; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const httplib::Result info = server.client().Get("/api/info");
    status = info ? info->status : -1;
  }
  EXPECT_EQ(status, 200);
}

TEST_F(ScoresServer, RefusesMoreSubmissionsAMinuteThanItsLimit) {
  server_process server(s, db, {"--per-minute", "3"});
  ASSERT_TRUE(server.started()) << server.log();
  // One connection, kept alive: the refusal ends it, and the client goes on.
  httplib::Client client = server.client();
  client.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    // These are refused for their empty name, yet they use up the three allowed in the minute. The
    // limit counts submissions and not entries.
    const httplib::Result r = client.Post("/api/runs", submission("", good.text), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 422);
  }
  // This one would be accepted on its merits, so the 429 shows that the limit decides before the
  // replay is looked at.
  const httplib::Result r = client.Post("/api/runs", submission("ACE", good.text), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_NE(r->body.find("too many submissions"), std::string::npos) << r->body;
  // Its body left unread, the connection ends, and the answer says so.
  EXPECT_EQ(r->get_header_value("Connection"), "close");
  // atoi gives 0 for an empty or non-numeric value, so the lower bound also catches a missing
  // header.
  const int retry = std::atoi(r->get_header_value("Retry-After").c_str());
  EXPECT_GE(retry, 1);
  EXPECT_LE(retry, 61);
  // Reading the table is not limited.
  const httplib::Result after = client.Get("/api/runs");
  ASSERT_TRUE(after) << httplib::to_string(after.error());
  EXPECT_EQ(after->status, 200);
  EXPECT_NE(after->body.find("\"total\":0"), std::string::npos) << after->body;

  // Behind a proxy of this machine each forwarded address has its own minute.
  server_process proxied(s, db, {"--per-minute", "1", "--behind-proxy"});
  ASSERT_TRUE(proxied.started()) << proxied.log();
  struct forwarded_case {
    const char* forwarded_for;
    int status;
  };
  // In the third case the header lists two addresses and the last is the one counted: it still has
  // its submission left, and the fourth case, which sends that address alone, is then over the
  // limit of 1. Counting by the first address in the list would let the fourth through.
  const forwarded_case cases[] = {{"198.51.100.7", 422},
                                  {"198.51.100.7", 429},
                                  {"203.0.113.9, 198.51.100.8", 422},
                                  {"198.51.100.8", 429}};
  for (const forwarded_case& c : cases) {
    SCOPED_TRACE(c.forwarded_for);
    const httplib::Result f = proxied.client().Post("/api/runs", {{"X-Forwarded-For", c.forwarded_for}},
                                                    submission("", good.text), "application/json");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, c.status) << f->body;
  }
  EXPECT_TRUE(proxied.log_shows(" 198.51.100.8 POST /api/runs 429")) << proxied.log();
}

TEST_F(ScoresServer, AFullQueueIsAnsweredAtOnceWithRetryAfter) {
  // One worker, no place in the queue; a run long enough to keep it busy.
  const made_replay& long_run = replay_of(s, 5, 40000);
  ASSERT_FALSE(long_run.scores.empty());
  server_process server(s, db, {"--workers", "1", "--queue", "0"});
  ASSERT_TRUE(server.started()) << server.log();
  std::vector<int> statuses(3, 0);
  std::vector<std::string> retry(3);
  std::vector<std::thread> clients;
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([&, i] {
      // Spaces the three at 0, 100 and 200 ms. Each thread writes to its own element of the two
      // vectors, so they need no lock, and the vectors are read after the joins.
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
      const httplib::Result r = post_run(server, std::string("P").append(std::to_string(i)), long_run.text);
      if (r) {
        statuses[i] = r->status;
        retry[i] = r->get_header_value("Retry-After");
      }
    });
  }
  for (std::thread& t : clients) t.join();
  // Counts the answers without assuming which client won. A client with no answer leaves its 0 and
  // makes the counts fall short.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 503), 2);
  for (int i = 0; i < 3; ++i) {
    if (statuses[i] == 503) {
      EXPECT_EQ(retry[i], "5");
    }
  }
  EXPECT_EQ(runs_of(server)["total"], 1);
}

TEST_F(ScoresServer, BoundsTheLengthOfARun) {
  server_process server(s, db, {"--max-minutes", "1"});
  ASSERT_TRUE(server.started()) << server.log();
  // One minute allows 1800 presentations, as the refusal says, so a run of 1801 is the shortest
  // one over the limit.
  const httplib::Result r = post_run(server, "LONG", replay_of(s, 6, 1801).text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 422);
  EXPECT_NE(r->body.find("longer than this table replays (1801 presentations; at most 1800)"),
            std::string::npos)
      << r->body;
  // A run whose key bytes go on past the end it claims is no replay.
  std::string longer = replay_of(s, 6, 1801).text;
  // The 15 is the length of "# end 1801 quit". The claimed 1700 lies under the limit of 1800, so
  // the length alone would not refuse this run; the key bytes recorded after presentation 1700
  // contradict the claim and make it a damaged replay.
  longer.replace(longer.rfind("# end 1801 quit"), 15, "# end 1700");
  const httplib::Result past = post_run(server, "LONG", longer);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 422);
  EXPECT_NE(past->body.find("the end line's 1700 presentations come before the key byte"), std::string::npos)
      << past->body;
  EXPECT_EQ(runs_of(server)["total"], 0);
}

TEST_F(ScoresServer, WithIssuedSeedsRanksARunOnlyOnASeedItHandedOut) {
  server_process server(s, db, {"--issued-seeds"});
  ASSERT_TRUE(server.started()) << server.log();
  // The good run was made with seed 11, which the server has not issued. The run itself is sound,
  // so the seed is the one reason left to refuse it.
  const httplib::Result own = post_run(server, "OWN", good.text);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 422);
  EXPECT_NE(own->body.find("was not handed out by this server"), std::string::npos) << own->body;

  const httplib::Result issued = server.client().Post("/api/seeds", "", "application/json");
  ASSERT_TRUE(issued);
  ASSERT_EQ(issued->status, 201) << issued->body;
  const auto seed = json::parse(issued->body)["seed"].get<std::uint32_t>();
  // The replay can be made only now, because the seed is not known until the server has handed it
  // out.
  const made_replay& run = replay_of(s, seed);
  const httplib::Result r = post_run(server, "RANKED", run.text);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << r->body;
  EXPECT_NE(r->body.find("\"issued_seed\":true"), std::string::npos) << r->body;
  // Once only: another run on the same seed is refused.
  const httplib::Result again = post_run(server, "AGAIN", replay_of(s, seed, 320).text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 422);
  EXPECT_NE(again->body.find("is used already"), std::string::npos) << again->body;
  const json table = runs_of(server);
  ASSERT_EQ(table["total"], 1);
  EXPECT_EQ(table["runs"][0]["issued_seed"], true);
  const httplib::Result page = server.client().Get("/scores");
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<td>issued</td>"), std::string::npos);
}

TEST_F(ScoresServer, SigtermFinishesTheRequestInFlightAndEnds) {
  // Long enough that the signal arrives while the replay is being played. It is made before the
  // server starts, so the time to record it is not part of the test.
  const made_replay& long_run = replay_of(s, 7, 30000);
  server_process server(s, db);
  ASSERT_TRUE(server.started()) << server.log();
  // Written by the client thread and read after the join, so it needs no lock.
  int status = 0;
  std::thread client([&] {
    const httplib::Result r = post_run(server, "LAST", long_run.text);
    status = r ? r->status : -1;
  });
  // While the replay is being checked (it takes seconds): the server has a
  // child, the runner, then.
  auto replaying = [&] {
    // Linux lists children under the thread that started them, so the runner can show up under any
    // of the server's threads and each one's file has to be read.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(server.pid()) + "/task")) {
      if (!fixture::read_file(task.path().string() + "/children").empty()) return true;
    }
    return false;
  };
  // Waits up to 30 s, in steps of 10 ms, for the runner to appear. Signalling earlier could reach
  // the server before it had taken the submission, and the test would then prove nothing about
  // work in flight.
  for (int i = 0; i < 3000 && !replaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(replaying());
  // Returns once the server has ended. The client is joined after that, and its 201 shows that the
  // answer went out before the process did.
  EXPECT_EQ(server.terminate(), 0) << server.log();
  client.join();
  EXPECT_EQ(status, 201) << server.log();
  EXPECT_LT(connect_to(server.port()), 0) << "it no longer listens";
  const check_result check = check_database(s, db);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find(": ok (1 runs, every one replayed)"), std::string::npos) << check.out;
}

TEST_F(ScoresServer, CheckPlaysEveryEntryAgainAndNamesWhatDiffers) {
  const made_replay& other = replay_of(s, 2);
  std::string id;
  {
    // Lives in a block of its own, so the server has stopped before the database is checked and
    // edited directly.
    server_process server(s, db);
    ASSERT_TRUE(server.started()) << server.log();
    const httplib::Result r = post_run(server, "ACE", good.text);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    id = json::parse(r->body)["id"];
    ASSERT_EQ(post_run(server, "TWO", other.text)->status, 201);
  }
  const std::string own =
      database_kind() == "sqlite" ? "SQLite's integrity_check: ok" : "PostgreSQL's amcheck: ok";
  const check_result sound = check_database(s, db);
  EXPECT_EQ(sound.status, 0) << sound.out;
  EXPECT_NE(sound.out.find(own), std::string::npos) << sound.out;
  EXPECT_NE(sound.out.find(": ok (2 runs, every one replayed)"), std::string::npos) << sound.out;

  // A score changed in the database, in both of its columns.
  scores::open_connection(db)->query("UPDATE runs SET score = 999999, scores = '999999' WHERE id = $1", {id});
  // The two columns were changed alike, so they agree with each other and comparing them would
  // find nothing. The difference shows once the replay is played again and gives its real scores.
  const check_result changed = check_database(s, db);
  EXPECT_EQ(changed.status, 1) << changed.out;
  EXPECT_NE(
      changed.out.find("the entry " + id + ": stored scores 999999 (ranked by 999999), replayed scores " +
                       score_text(good.scores)),
      std::string::npos)
      << changed.out;
  EXPECT_NE(changed.out.find(": 1 of 2 runs differ"), std::string::npos) << changed.out;

  // An entry stored before identities were kept is given its own at the
  // start, and copies of it are the entry from then on.
  scores::open_connection(db)->query("UPDATE runs SET score = $2, scores = $3, identity = NULL WHERE id = $1",
                                     {id, std::int64_t{best(good.scores)}, score_text(good.scores)});
  // The update above put the true scores back and left the identity empty. Just this entry lacks
  // one, since TWO kept its own, hence the 1 in the log line.
  server_process server(s, db);
  ASSERT_TRUE(server.started()) << server.log();
  EXPECT_TRUE(server.log_shows("playing 1 entries again to give them their identity")) << server.log();
  std::string copy = good.text;
  // The 14 is the length of "# end 300 quit". The moved end makes the text differ from the stored
  // run's, so the answer with the first entry's id comes from the identity that was just worked
  // out.
  copy.replace(copy.find("# end 300 quit"), 14, "# end 302 quit");
  const httplib::Result r = post_run(server, "THIEF", copy);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_NE(r->body.find("\"id\":\"" + id + "\""), std::string::npos) << r->body;
}

TEST_F(ScoresServer, PostgresqlStepsOfTheReadme) {
  if (database_kind() != "postgresql") GTEST_SKIP() << "PostgreSQL's roles and amcheck";
  // As README.md says: a role of its own that owns the database, amcheck
  // made by a superuser, its check granted to the role.
  const std::string role = "skylance_op" + std::to_string(::getpid());
  const std::string name = role + "_db";
  const auto admin = scores::open_connection(std::getenv("SKYLANCE_TEST_POSTGRES"));
  admin->run_script("CREATE ROLE " + role + " LOGIN");
  // PostgreSQL refuses CREATE DATABASE inside a transaction block, so it stays a script of its own
  // and is not joined to the one that makes the role.
  admin->run_script("CREATE DATABASE " + name + " OWNER " + role);
  const std::string as_role = postgres_address(role, name);
  const std::string as_admin = postgres_address("", name);

  // Without amcheck the check is said and skipped, not failed.
  const check_result bare = check_database(s, as_role);
  EXPECT_EQ(bare.status, 0) << bare.out;
  EXPECT_NE(bare.out.find("PostgreSQL's amcheck: skipped: not installed in this database (as a superuser: "
                          "CREATE EXTENSION amcheck)"),
            std::string::npos)
      << bare.out;
  // Extensions are installed in one database at a time, so this connects to the new one and not to
  // the administrator's. The role still lacks the right to run the function, which gives the
  // second kind of skip.
  scores::open_connection(as_admin)->run_script("CREATE EXTENSION amcheck");
  const check_result ungranted = check_database(s, as_role);
  EXPECT_EQ(ungranted.status, 0) << ungranted.out;
  EXPECT_NE(ungranted.out.find("skipped: this role may not run it (as a superuser: GRANT EXECUTE ON FUNCTION "
                               "bt_index_check(regclass, boolean) TO " +
                               role + ")"),
            std::string::npos)
      << ungranted.out;
  scores::open_connection(as_admin)->run_script(
      "GRANT EXECUTE ON FUNCTION bt_index_check(regclass, boolean) TO " + role);
  {
    // The block ends the server before the check. The server runs as the plain role and not as the
    // administrator, so it also shows that owning the database is enough to create and fill the
    // tables.
    server_process server(s, as_role);
    ASSERT_TRUE(server.started()) << server.log();
    ASSERT_EQ(post_run(server, "ACE", good.text)->status, 201);
  }
  const check_result granted = check_database(s, as_role);
  EXPECT_EQ(granted.status, 0) << granted.out;
  EXPECT_NE(granted.out.find("PostgreSQL's amcheck: ok"), std::string::npos) << granted.out;
  EXPECT_NE(granted.out.find(": ok (1 runs, every one replayed)"), std::string::npos) << granted.out;
}

TEST_F(ScoresServer, SaysWhatItDoesAndLeavesNoFoldersBehind) {
  // Replays are checked in a folder of the temporary one: here, the scratch folder.
  ::setenv("TMPDIR", s.dir.c_str(), 1);
  // Looks at the temporary folder for names with the server's prefix. TMPDIR was set above, before
  // any server started, because a child gets its environment when it is started.
  auto folders = [&] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(s.dir)) {
      if (e.path().filename().string().rfind("skylance-scores-", 0) == 0) found.insert(e.path().string());
    }
    return found;
  };
  auto killed = std::make_unique<server_process>(s, db);
  ASSERT_TRUE(killed->started()) << killed->log();
  const std::set<std::string> left = folders();
  // One server is running, so there is one folder. Its name is kept to recognise it after the
  // kill.
  ASSERT_EQ(left.size(), 1u);
  killed->kill_now();
  EXPECT_EQ(folders(), left) << "a killed server cannot remove its folder";
  // The next server removes it. Its workers are the CPUs it may use.
  cpu_set_t all;
  // Kept so that the whole set can be restored once the child has been started.
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first CPU that this process may use. CPU 0 cannot be assumed, as a container or a
  // batch system may leave it out of the set.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  // A child inherits the affinity of the thread that starts it. Narrowing it here makes the server
  // see one CPU, and the full set is restored right after the start, so the rest of the tests are
  // not confined to it.
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::string log = s.path("one-cpu.log");
  // Started directly rather than through server_process, so nothing stops it automatically. The
  // checks between the assertion on pid and the waitpid are therefore EXPECTs, which do not leave
  // the function, and the statuses are compared after the server has ended.
  const int pid = fixture::start_program(
      {kServerExe, "--db", fresh_database(s), "--listen", "[::ffff:127.0.0.1]:0", "--web",
       server_process::web_dir(s), "--data", kData, "--behind-proxy", "--per-minute", "1"},
      s.path("one-cpu.out"), log);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ::unsetenv("TMPDIR");
  ASSERT_GT(pid, 0);
  std::string out;
  // Waits up to 30 s for the first full line of output. The listening port was given as 0, so the
  // number chosen by the system has to be read from there.
  for (int i = 0; i < 1500 && out.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    out = fixture::read_file(s.path("one-cpu.out"));
  }
  // Taken while the new server is still running, so the one folder expected is its own. Taken
  // after its end, the set would not show whether the old folder went at the start.
  const std::set<std::string> now = folders();
  // On an IPv4 client of a dual-stack listener the proxy's rule holds as on 127.0.0.1.
  const std::size_t at = out.find("http://[::ffff:127.0.0.1]:");
  EXPECT_NE(at, std::string::npos) << out;
  EXPECT_NE(out.find("1 replay workers"), std::string::npos) << out;
  // The 26 is the length of the address text searched for above, so atoi starts at the port and
  // stops at the first character that is no digit. If the text was not found the port is 0, the
  // requests fail, and the statuses become -1.
  const int port = at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 26);
  std::vector<int> statuses;
  for (const char* forwarded : {"198.51.100.7", "198.51.100.7", "198.51.100.8"}) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    const httplib::Result r =
        c.Post("/api/runs", {{"X-Forwarded-For", forwarded}}, submission("", good.text), "application/json");
    statuses.push_back(r ? r->status : -1);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(statuses, (std::vector<int>{422, 429, 422}));
  EXPECT_NE(fixture::read_file(log).find(" 198.51.100.8 POST /api/runs 422"), std::string::npos)
      << fixture::read_file(log);
  EXPECT_EQ(now.size(), 1u);
  EXPECT_EQ(now.count(*left.begin()), 0u) << "the killed server's folder is removed";

  // Keep-Alive says what the connection does, once: 3 s idle, 20 requests.
  server_process server(s, db);
  ASSERT_TRUE(server.started()) << server.log();
  httplib::Client c = server.client();
  c.set_keep_alive(true);
  // The second answer must say the same as the first: max stays 20 and does not count down over
  // the connection. The header count of 1 catches a second Keep-Alive added beside the server's
  // own.
  for (int i = 0; i < 2; ++i) {
    const httplib::Result r = c.Get("/api/info");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value_count("Keep-Alive"), 1u);
    EXPECT_EQ(r->get_header_value("Keep-Alive"), "timeout=3, max=20");
  }
}

// ---- faults ------------------------------------------------------------------

TEST_F(ScoresServer, GoesOnWhenTheDatabaseEndsItsSessions) {
  if (database_kind() != "postgresql") GTEST_SKIP() << "PostgreSQL's sessions";
  server_process server(s, db, {"--threads", "4"});
  ASSERT_TRUE(server.started()) << server.log();
  const httplib::Result first = post_run(server, "FIRST", good.text);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 201) << first->body;
  for (int i = 0; i < 8; ++i) runs_of(server);  // every connection of the pool in use once
  // An administrator ends every session of the server's database.
  end_sessions(db);
  // Ten reads against the 4 threads, so that a dead connection left in the pool would be met more
  // than once. runs_of reports a failed read as a total of -1, so a single error shown to a client
  // fails the test.
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const json table = runs_of(server);
    ASSERT_EQ(table["total"], 1) << server.log();
  }
  const httplib::Result second = post_run(server, "SECOND", replay_of(s, 2).text);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 201) << second->body << server.log();
  EXPECT_EQ(runs_of(server)["total"], 2);
}

TEST_F(ScoresServer, AKillInABurstLosesNoAcknowledgedEntry) {
  constexpr int kRuns = 32;
  std::vector<const made_replay*> runs;
  // All the replays are made before the server starts, so the burst is not slowed by recording
  // them. The pointers are kept while more replays are made, so replay_of has to give references
  // that stay valid.
  for (int i = 0; i < kRuns; ++i) runs.push_back(&replay_of(s, 100 + i));
  auto server = std::make_unique<server_process>(s, db, std::vector<std::string>{"--workers", "4"});
  ASSERT_TRUE(server->started()) << server->log();

  std::mutex mutex;
  std::map<std::string, std::uint32_t> acknowledged;  // id: its best score
  std::atomic<int> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 6; ++c) {
    clients.emplace_back([&] {
      // The atomic next++ gives each index to exactly one of the six threads, so no run is sent
      // twice. A thread ends when the indexes run out or the server no longer answers.
      for (int i; (i = next++) < kRuns;) {
        const httplib::Result r =
            post_run(*server, std::string("K").append(std::to_string(i)), runs[i]->text);
        if (!r) return;  // the server is gone
        if (r->status == 201) {
          // Six threads write to the map while the main thread reads its size. An entry goes in
          // after its 201 has arrived, so the map holds just what the server has promised to keep.
          std::lock_guard<std::mutex> lock(mutex);
          acknowledged[json::parse(r->body)["id"].get<std::string>()] = best(runs[i]->scores);
        }
      }
    });
  }
  // Killed in the middle of the burst.
  for (int i = 0; i < 3000; ++i) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (acknowledged.size() >= kRuns / 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  server->kill_now();
  for (std::thread& t : clients) t.join();
  // Read without the lock, as the clients have been joined. It may be more than 10, since answers
  // could still arrive between the last look and the kill.
  const std::size_t acked = acknowledged.size();
  EXPECT_GE(acked, static_cast<std::size_t>(kRuns / 3));
  // If all 32 were acknowledged, the kill interrupted nothing and the test showed nothing.
  EXPECT_LT(acked, static_cast<std::size_t>(kRuns)) << "the kill came after the burst";
  std::printf("[ %s ] killed with %zu of %d submissions acknowledged\n", database_kind().c_str(), acked,
              kRuns);

  // Runs before another server opens the database, so it sees the state that the kill left behind.
  const check_result check = check_database(s, db);
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find(": ok ("), std::string::npos) << check.out;

  server = std::make_unique<server_process>(s, db);
  ASSERT_TRUE(server->started()) << server->log();
  const json table = runs_of(*server);
  std::map<std::string, std::uint32_t> stored;
  for (const json& e : table["runs"]) stored[e["id"].get<std::string>()] = e["score"].get<std::uint32_t>();
  for (const auto& [id, score] : acknowledged) {
    ASSERT_EQ(stored.count(id), 1u) << "acknowledged " << id << " is lost";
    EXPECT_EQ(stored[id], score);
  }
  // The table goes on: the rest are added, the acknowledged ones are duplicates.
  int added = 0;
  int duplicates = 0;
  // Sends all 32 again. Each one is either new or a copy of a stored one, so the two counts must
  // add up to 32 and any other status shows as a shortfall.
  for (int i = 0; i < kRuns; ++i) {
    const httplib::Result r = post_run(*server, std::string("K").append(std::to_string(i)), runs[i]->text);
    ASSERT_TRUE(r);
    added += r->status == 201;
    duplicates += r->status == 200;
  }
  EXPECT_EQ(added + duplicates, kRuns);
  // It can be more than the number acknowledged: the server may have stored a run and been killed
  // before its answer went out. Fewer would mean that an acknowledged entry was lost.
  EXPECT_GE(static_cast<std::size_t>(duplicates), acked);
  EXPECT_EQ(runs_of(*server)["total"], kRuns);
}

// The table's dates at any time the server's clock can give: past 2038
// (where a 32-bit time_t ends), at the turn of 2100, before 1970, and a
// number no calendar holds.
TEST(ScorePage, ShowsTheDateOfAnyTime) {
  // The seconds are cut off, not rounded: 1798761599 is 23:59:59 UTC and shows as 23:59, and one
  // second later the year changes. 2147483647 and 2147483648 are 03:14:07 and 03:14:08, so both
  // show 03:14, while a value wrapped to 32 bits would land in 1901. -1 is the last second of
  // 1969, and the largest 64-bit value gives "?" and not a made-up date.
  const std::pair<std::int64_t, const char*> cases[] = {{1798761599, "2026-12-31 23:59"},
                                                        {1798761600, "2027-01-01 00:00"},
                                                        {2147483647, "2038-01-19 03:14"},
                                                        {2147483648, "2038-01-19 03:14"},
                                                        {4102444800, "2100-01-01 00:00"},
                                                        {-1, "1969-12-31 23:59"},
                                                        {std::numeric_limits<std::int64_t>::max(), "?"}};
  for (const auto& [seconds, shown] : cases) EXPECT_EQ(scores::date_text(seconds), shown) << seconds;
}

// The runner a replay is played by, as the server starts it: stand-ins
// (shell scripts) say what they were started with, or outlast their time.
TEST(ReplayRunner, StartsWithItsLimitsAndNoSignalBlockedAndIsStoppedOnTime) {
  scratch s;
  const made_replay& run = replay_of(s, 7);
  replay::replay parsed;
  replay::replay_error error;
  ASSERT_TRUE(replay::parse_replay(run.text, parsed, error));
  struct stand_in {
    const char* what;
    const char* script;  // empty: no such program
    scores::verdict::kind outcome;
    const char* said;  // in the verdict's reason or detail
  };
  // The three cases tell the outcomes apart: a run that takes too long is refused, while a runner
  // that prints no scores or cannot be started is a failure.
  const stand_in cases[] = {
      // The server blocks SIGTERM and SIGINT for a thread of its own; the
      // runner has nothing blocked, 2 s of CPU, no file of its own, no core.
      {"its limits",
       "echo limits $(ulimit -t) $(ulimit -f) $(ulimit -c) blocked $(sed -n 's/^SigBlk:[[:space:]]*//p' "
       "/proc/self/status)",
       scores::verdict::kind::failed, "printed no scores: limits 2 0 0 blocked 0000000000000000"},
      {"too slow", "exec sleep 30", scores::verdict::kind::refused, "did not finish replaying within 2 s"},
      {"missing", "", scores::verdict::kind::failed, "ended with status 127"},
  };
  sigset_t server_blocks;
  sigemptyset(&server_blocks);
  sigaddset(&server_blocks, SIGTERM);
  sigaddset(&server_blocks, SIGINT);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &server_blocks, &before);
  for (const stand_in& c : cases) {
    scores::verifier_settings settings;
    settings.data_dir = kData;
    settings.seconds = 2;
    settings.runner = s.path(std::string("runner-") + c.what);
    // For the missing program no file is made, and the expected status 127 is the usual one for a
    // command that was not found.
    if (*c.script != '\0') {
      // The stream is a temporary, so the file is written and closed at the end of this statement.
      // Linux refuses to execute a file that is still open for writing, so a stream kept open here
      // would make the start fail.
      std::ofstream(settings.runner) << "#!/bin/sh\n" << c.script << "\n";
      std::filesystem::permissions(settings.runner, std::filesystem::perms::owner_all);
    }
    scores::verifier verify(settings);
    const auto t = std::chrono::steady_clock::now();
    const scores::verdict v = verify.play(run.text, parsed);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    EXPECT_EQ(v.outcome, c.outcome) << c.what << ": " << v.reason << " / " << v.detail;
    EXPECT_NE((v.reason + " / " + v.detail).find(c.said), std::string::npos)
        << c.what << ": " << v.reason << " / " << v.detail;
    // Leaves room above the 2 s limit for a busy machine but stays far below the 30 s that the
    // slow script sleeps. A sleeping process uses almost no CPU time, so the CPU limit does not
    // stop it, and the bound shows that elapsed time is limited too.
    EXPECT_LT(seconds, 6) << c.what;
  }
  // Restores the thread's mask; without it, later tests in this process and the servers they start
  // would have SIGTERM blocked. The loop uses no ASSERT, which would return before this line.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
