// SPDX-License-Identifier: MIT
// skylance-scores: a public score table whose every entry was proven by
// replaying it (README.md).
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/say.h"
#include "platform/platform.h"
#include "server/http_server.h"
#include "server/store.h"
#include "server/table_check.h"
#include "server/verifier.h"

namespace {

// Reads the command line into the settings of the server and the verifier, raises the limit on
// open files, opens the table, and then either checks it and ends or serves it until a signal
// comes. A bad option or too few open files ends in usage with 2; an exception or a failed bind is
// said and ends with 1. The order matters: the stop signals are blocked before the table, the
// verifier and the server exist, and old entries get their identity before the port is bound.
constexpr const char* kUsage =
    "usage: skylance-scores [--db FILE | --db postgresql://...] [--listen ADDR:PORT] [--web DIR] [--data "
    "DIR]\n"
    "                       [--runner PATH] [--workers N] [--queue N] [--issued-seeds] [--check] [more "
    "below]\n";

// The defaults stand here as plain text, so one changed in the settings must be changed here too:
// 2097152, for instance, is the 2 << 20 of max_body.
constexpr const char* kHelp =
    "\n"
    "  --db DB              an SQLite file (default scores.sqlite), or a PostgreSQL address\n"
    "                       (postgresql://user@host/db; the password from PGPASSWORD or a password file)\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --web DIR            the web build to serve (tools/build-web makes it)\n"
    "  --data DIR           the data files runs are replayed with (the web build's own)\n"
    "  --runner PATH        the headless runner that replays runs (skylance-run)\n"
    "  --workers N          replays checked at once (default: one per CPU this process may use)\n"
    "  --queue N            replays that may wait for a worker (default: twice the workers); more get 503\n"
    "  --replay-seconds S   the time one replay may take to check (default 60)\n"
    "  --max-minutes M      the longest run ranked, in minutes of play (default 60)\n"
    "  --max-body BYTES     the largest submission (default 2097152)\n"
    "  --header-seconds S   the time a client has to send a request's line and headers (default 5)\n"
    "  --body-rate BYTES    the least rate of a request's body, in bytes a second, after the head's time\n"
    "                       (default 4096)\n"
    "  --request-seconds S  the time a client has to send a chunked body (default 10)\n"
    "  --per-minute N       submissions per client address per minute (default 6); more get 429\n"
    "  --threads N          requests served at once (default 32; twice as many may wait for one)\n"
    "  --connections N      connections open at once (default 1024); more get 503\n"
    "  --per-address N      connections open at once from one client address (default 8); more get 429\n"
    "  --backlog N          connections the system holds until the server takes them (default 512)\n"
    "  --issued-seeds       rank only runs on a seed this server handed out, once each\n"
    "  --seed-minutes M     how long a handed-out seed stays good (default 180)\n"
    "  --behind-proxy       a reverse proxy on this machine forwards the requests: a client's address is\n"
    "                       the last one its X-Forwarded-For names\n"
    "  --proxy ADDR         as --behind-proxy, for a proxy on another machine at ADDR (once a proxy)\n"
    "  --check              check the database (its own check where it has one) and play every entry\n"
    "                       again, its scores held against the stored ones (with --workers at once), then "
    "end\n"
    "  --help               this text\n";

// The whole text must be one number: "80x" stops before the end, an empty text or one with a
// leading space or plus sign does not parse, and a number too large for an int sets ec. `out` is
// written only on success, so a refused value leaves the setting as it was.
bool to_int(const std::string& text, int low, int high, int& out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
  out = v;
  return true;
}

// Entries stored before runs had an identity get theirs by being played
// again (once: the identity is kept). One whose best game another entry has
// already is left without one, and said.
void identify_old_entries(scores::store& table, scores::verifier& verify) {
  const std::vector<scores::stored_replay> old = table.runs_without_identity();
  if (old.empty()) return;
  skylance::say("playing %zu entries again to give them their identity", old.size());
  // An entry that does not read or replay is said and skipped, so one bad entry does not keep the
  // server from starting. An exception from the table does: it goes up to main.
  for (const scores::stored_replay& entry : old) {
    replay::replay parsed;
    replay::replay_error error;
    if (!replay::parse_replay(entry.replay, parsed, error)) {
      skylance::say("the entry %s does not read: line %d: %s", entry.id.c_str(), error.line,
                    error.message.c_str());
      continue;
    }
    const scores::verdict v = verify.play(entry.replay, parsed);
    if (v.outcome != scores::verdict::kind::accepted) {
      skylance::say("the entry %s does not replay: %s", entry.id.c_str(),
                    (v.reason.empty() ? v.detail : v.reason).c_str());
      continue;
    }
    // The best game is worked out from the scores and ends this replay reached, which is why it
    // comes after the verdict is known to be accepted.
    const scores::best_game best = scores::best_game_of(parsed, v.scores, v.ends);
    if (!table.set_identity(entry.hash, scores::run_identity(parsed, best),
                            {static_cast<std::int64_t>(best.before), best.open})) {
      skylance::say("the entry %s plays the best game of an earlier entry: it keeps no identity",
                    entry.id.c_str());
    }
  }
}

// The CPUs this process may run on (taskset, a container's cpuset), not
// every one the machine has.
int usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails where the kernel's CPU mask is larger than cpu_set_t. Then the machine's own
  // count serves, and since hardware_concurrency may answer 0 for unknown, the result is held to
  // at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int usage(const std::string& problem) {
  std::fprintf(stderr, "skylance-scores: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  skylance::set_program_name("skylance-scores");
  // SIGTERM and SIGINT are taken by one thread of their own (below); a
  // client gone in the middle of an answer is no signal at all.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Threads inherit the mask of the one that starts them, so this must come before anything below
  // can start a thread. A thread with these signals unblocked could be handed SIGTERM, whose
  // default action ends the process at once, with requests still in flight.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::string db = "scores.sqlite";
  scores::server_settings server;
  server.web_dir = SKYLANCE_SCORES_WEB_DIR;
  scores::verifier_settings check;
  check.data_dir = SKYLANCE_SCORES_DATA_DIR;
  check.runner = SKYLANCE_SCORES_RUNNER;
  check.workers = usable_cpus();
  // -1 means not given, because 0 is a value --queue may have: no replay waits at all.
  int queue = -1;
  int minutes = 60;
  // An int beside the size_t setting, because to_int writes ints; it is copied back after the
  // loop. The upper bound of 64 << 20 fits an int.
  int max_body = static_cast<int>(server.max_body);
  bool check_only = false;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::printf("%s%s", kUsage, kHelp);
      return 0;
    }
    if (arg == "--issued-seeds") {
      server.issued_seeds = true;
      continue;
    }
    if (arg == "--behind-proxy") {
      server.behind_proxy = true;
      continue;
    }
    if (arg == "--check") {
      check_only = true;
      continue;
    }
    // Every option from here on takes a value, so the flags without one must be handled above this
    // line.
    if (i + 1 >= argc)
      return usage(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown argument " + arg);
    const std::string value = argv[++i];
    bool good = true;
    if (arg == "--db") {
      db = value;
    } else if (arg == "--listen") {
      // The last colon splits, since an IPv6 host has colons of its own: "[::1]:8080" gives
      // "[::1]" and 8080, and the brackets come off below. A text that starts with its only colon,
      // such as ":8080", has no host and is refused.
      const std::size_t colon = value.rfind(':');
      good =
          colon != std::string::npos && colon > 0 && to_int(value.substr(colon + 1), 0, 65535, server.port);
      if (good) server.host = value.substr(0, colon);
      // [::1]:8080, as a URL writes it
      if (good && server.host.size() > 2 && server.host.front() == '[' && server.host.back() == ']') {
        server.host = server.host.substr(1, server.host.size() - 2);
      }
    } else if (arg == "--web") {
      server.web_dir = value;
    } else if (arg == "--data") {
      check.data_dir = value;
    } else if (arg == "--runner") {
      check.runner = value;
    } else if (arg == "--workers") {
      good = to_int(value, 1, 256, check.workers);
    } else if (arg == "--queue") {
      good = to_int(value, 0, 10000, queue);
    } else if (arg == "--replay-seconds") {
      good = to_int(value, 1, 3600, check.seconds);
    } else if (arg == "--max-minutes") {
      good = to_int(value, 1, 600, minutes);
    } else if (arg == "--max-body") {
      good = to_int(value, 1024, 64 << 20, max_body);
    } else if (arg == "--header-seconds") {
      good = to_int(value, 1, 600, server.header_seconds);
    } else if (arg == "--body-rate") {
      good = to_int(value, 1, 1 << 30, server.body_bytes_per_second);
    } else if (arg == "--connections") {
      good = to_int(value, 1, 1000000, server.max_connections);
    } else if (arg == "--per-address") {
      good = to_int(value, 1, 1000000, server.connections_per_address);
    } else if (arg == "--request-seconds") {
      good = to_int(value, 1, 600, server.request_seconds);
    } else if (arg == "--proxy") {
      // Only the length is checked here, 1 to 63 characters. The option may be given again, each
      // time adding a proxy, and it turns behind_proxy on as well, so proxies on this machine are
      // believed too.
      good = !value.empty() && value.size() < 64;
      server.behind_proxy = true;
      server.proxies.push_back(value);
    } else if (arg == "--per-minute") {
      good = to_int(value, 1, 100000000, server.submissions_per_minute);
    } else if (arg == "--threads") {
      good = to_int(value, 1, 1024, server.http_threads);
    } else if (arg == "--backlog") {
      good = to_int(value, 16, 65535, server.backlog);
    } else if (arg == "--seed-minutes") {
      good = to_int(value, 1, 100000, server.seed_minutes);
    } else {
      return usage("unknown option " + arg);
    }
    if (!good) return usage("a bad value for " + arg + ": " + value);
  }
  // Worked out after the loop, so the order of the options does not matter: --workers 4 without
  // --queue gives a queue of 8, wherever it stands.
  check.queue = queue >= 0 ? queue : 2 * check.workers;
  server.pending_connections = 2 * server.http_threads;
  // The 64-bit minutes come first so that the whole product is 64-bit. At 30 presentations a
  // second, the default 60 minutes are 108000.
  check.max_presentations = std::int64_t{minutes} * 60 * platform::kFrameRate;
  server.max_body = static_cast<std::size_t>(max_body);

  // A socket a connection: the descriptors the connections need, and some
  // for the database, the replays' pipes and the files served.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    // The default 1024 connections ask for 1280 descriptors.
    const rlim_t want = static_cast<rlim_t>(server.max_connections) + 256;
    if (files.rlim_cur < want) {
      // A process may raise its soft limit only as far as the hard one, so the request is cut to
      // that.
      files.rlim_cur = std::min(want, files.rlim_max);
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Still short only when the hard limit is below what is wanted. The start is refused here,
    // with the numbers, rather than letting connections fail later under load.
    if (files.rlim_cur < want) {
      return usage("--connections " + std::to_string(server.max_connections) + " needs " +
                   std::to_string(want) + " open files, and this process may have " +
                   std::to_string(files.rlim_cur));
    }
  }

  try {
    // The table, the verifier and the server are made in this order and destroyed in reverse, so
    // the server, which is given references to the other two, goes first.
    scores::store table(db, check_only ? 2 : std::min(server.http_threads, 8));
    scores::verifier verify(check);
    // Ends before the identity pass and before any port is bound; the result of check_table is the
    // exit code.
    if (check_only) return scores::check_table(table, verify, scores::describe_database(db), stdout);
    identify_old_entries(table, verify);
    scores::http_server http(server, table, verify);
    std::string error;
    if (!http.bind(error)) {
      skylance::say("%s", error.c_str());
      return 1;
    }
    // Asked of the server after bind, not taken from the settings: with port 0 the real port is
    // known only now.
    const std::string at = scores::address_text(server.host, http.port());
    std::printf(
        "skylance-scores: the score table at http://%s/scores, the game at http://%s/ (%s; %d replay "
        "workers)\n",
        at.c_str(), at.c_str(), scores::describe_database(db).c_str(), check.workers);
    // Into a pipe or a file stdout is buffered in full, and a program waiting for this line to
    // learn the port would not see it while the server runs.
    std::fflush(stdout);
    // sigwait takes a signal while it stays blocked, so stop() is called from an ordinary thread
    // and not from a signal handler, where very little may be called.
    std::thread stopper([&http, stops] {
      int signal = 0;
      sigwait(&stops, &signal);
      skylance::say("%s: finishing the requests in flight", strsignal(signal));
      http.stop();
    });
    // Detached because it may still be waiting in sigwait when serve() throws: destroying a
    // joinable std::thread would end the process through std::terminate before the catch below
    // could say why.
    stopper.detach();
    http.serve();
    skylance::say("stopped");
    return 0;
  } catch (const std::exception& e) {
    skylance::say("%s", e.what());
    return 1;
  }
}
