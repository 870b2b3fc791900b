// SPDX-License-Identifier: MIT
// scores-bench: the score server under load on 127.0.0.1. Clients submit a
// mix of fresh good runs, duplicates and damaged replays for a bounded time
// (and at most 2000000 requests); then every acknowledged entry is looked up. Prints
// throughput, latencies, the server's memory, and what was lost or wrong.
//   scores-bench [--clients N] [--seconds S] [--pool N] [--presentations N] [--workers N]
//                [--servers N] [--cores C] [--first-cpu F] [--fresh-only] [--readers R]
// --servers: that many servers on the one database (PostgreSQL), the clients
// spread over them as a proxy would; --cores: each server (and the replays it
// checks) held to C CPUs of its own, from F on, and the clients to the
// benchmark's other CPUs (the runs are made beforehand on all). --fresh-only: every
// submission is a new run that must be played, while R readers GET /scores
// and /api/runs, one every 50 ms each.
// (tools/scores-bench/run builds it optimised and runs it.)
#include <sched.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "server/tests/scores_fixture.h"

namespace {

using namespace scores_test;
using clock_type = std::chrono::steady_clock;

// Reads resident memory from Linux's /proc. The 6 skips the VmRSS: label; atol then passes over
// blanks and stops at the unit. A process that is gone, or a status without that line, gives -1.
long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Takes a copy because it sorts. The index is rounded down: of 5 values, p = 0.5 picks index 2,
// and of 100 values, p = 0.99 picks index 98. p must lie in 0..1.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The order must match kKindNames, which is indexed by it. kinds comes last and serves as the
// count.
enum kind { fresh, duplicate, damaged, kinds };
const char* const kKindNames[] = {"good", "duplicate", "damaged"};

// One request as it was finally sent, after any change of kind; status is -1 when no answer came.
struct sample {
  kind k;
  int status;
  double ms;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a connection the server closed is an answer like any other
  int clients = 32;
  int seconds = 60;
  int pool = 1500;
  int presentations = 900;  // half a minute of play
  int workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int server_count = 1;
  int cores = 0;  // 0: the servers run where the benchmark may
  int first_cpu = 0;
  bool fresh_only = false;
  int readers = 0;
  constexpr long kMostRequests = 2000000;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--fresh-only") {
      fresh_only = true;
      continue;
    }
    if (i + 1 >= argc) break;
    const std::string a = argv[i];
    const int v = std::atoi(argv[++i]);
    if (a == "--clients") clients = std::clamp(v, 1, 256);
    if (a == "--seconds") seconds = std::clamp(v, 1, 600);
    if (a == "--pool") pool = std::clamp(v, 1, 20000);
    if (a == "--presentations") presentations = std::clamp(v, 60, 108000);
    if (a == "--workers") workers = std::clamp(v, 1, 256);
    if (a == "--servers") server_count = std::clamp(v, 1, 16);
    if (a == "--cores") cores = std::clamp(v, 0, 64);
    if (a == "--first-cpu") first_cpu = std::clamp(v, 0, 1023);
    if (a == "--readers") readers = std::clamp(v, 0, 64);
  }

  scratch s;
  const std::string db = fresh_database(s);
  if (server_count > 1 && database_kind() != "postgresql") {
    std::fprintf(stderr, "scores-bench: several servers share a table through PostgreSQL only\n");
    return 2;
  }
  std::printf(
      "scores-bench: %s, %d server(s)%s, %d clients for %d s, %d replay workers a server, %d fresh runs of "
      "%d "
      "presentations%s, %d readers\n",
      database_kind().c_str(), server_count,
      cores > 0 ? (", " + std::to_string(cores) + " CPUs each from CPU " + std::to_string(first_cpu)).c_str()
                : "",
      clients, seconds, workers, pool, presentations, fresh_only ? " (fresh only)" : "", readers);

  // What proving a minute of play costs: the runner on a 1800-presentation run.
  {
    const made_replay minute = make_replay(s, 7, 1800);
    std::ofstream(s.path("minute.replay")) << minute.text;
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
      const auto t = clock_type::now();
      fixture::run_runner({"--data", kData, "--replay", s.path("minute.replay")}, s.path("minute"));
      ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t).count());
    }
    std::printf("verifying one minute of play (skylance-run --replay, 1800 presentations): median %.1f ms\n",
                percentile(ms, 0.5));
  }

  // The fresh runs, made beforehand by the runner (distinct seeds).
  std::vector<made_replay> runs(static_cast<std::size_t>(pool));
  {
    const auto t = clock_type::now();
    std::atomic<int> next{0};
    std::vector<std::thread> makers;
    for (int m = 0; m < 6; ++m) {
      makers.emplace_back([&] {
        for (int i; (i = next++) < pool;)
          runs[i] = make_replay(s, 5000 + static_cast<std::uint32_t>(i), presentations);
      });
    }
    for (std::thread& m : makers) m.join();
    std::printf("made %d replays in %.1f s\n", pool,
                std::chrono::duration<double>(clock_type::now() - t).count());
  }

  // Each server started with its own CPUs, which its replays inherit.
  std::vector<std::unique_ptr<server_process>> servers;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ::sched_getaffinity(0, sizeof mine, &mine);
  for (int i = 0; i < server_count; ++i) {
    if (cores > 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c = 0; c < cores; ++c) CPU_SET(first_cpu + i * cores + c, &set);
      if (::sched_setaffinity(0, sizeof set, &set) != 0) {
        std::fprintf(stderr, "scores-bench: cannot hold a server to CPUs %d-%d\n", first_cpu + i * cores,
                     first_cpu + (i + 1) * cores - 1);
        return 2;
      }
    }
    servers.push_back(std::make_unique<server_process>(
        s, db,
        // Every client of the benchmark comes from 127.0.0.1: no limit of
        // an address's submissions or connections is what is measured.
        std::vector<std::string>{"--workers", std::to_string(workers), "--per-minute", "100000000",
                                 "--per-address", "1000", "--threads", "64"}));
    ::sched_setaffinity(0, sizeof mine, &mine);
    if (!servers.back()->started()) {
      std::fprintf(stderr, "scores-bench: a server did not start:\n%s", servers.back()->log().c_str());
      return 1;
    }
  }
  server_process& server = *servers.front();
  // The clients keep off the servers' CPUs, as on machines of their own.
  if (cores > 0) {
    cpu_set_t rest = mine;
    for (int c = first_cpu; c < first_cpu + server_count * cores; ++c) CPU_CLR(c, &rest);
    if (CPU_COUNT(&rest) > 0) ::sched_setaffinity(0, sizeof rest, &rest);
  }
  std::vector<long> rss_start;
  for (const auto& one : servers) rss_start.push_back(rss_kib(one->pid()));

  std::mutex mutex;
  std::vector<sample> samples;
  std::map<std::string, std::uint32_t> acknowledged;  // id: best score
  std::vector<int> accepted_runs;                     // indexes of runs acknowledged
  std::atomic<int> next_fresh{0};
  std::atomic<long> requests{0};
  long unexpected = 0;
  std::vector<std::string> failures;  // requests that got no answer, why
  const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  std::vector<double> get_ms;  // the readers' GETs
  long get_failures = 0;
  std::atomic<double> pool_out_at{0};  // when the fresh runs ran out, in s from the start (0: never)
  const auto started = clock_type::now();
  for (int r = 0; r < readers; ++r) {
    threads.emplace_back([&, r] {
      httplib::Client client = servers[static_cast<std::size_t>(r % server_count)]->client(60);
      client.set_keep_alive(true);
      auto next = clock_type::now();
      for (long n = 0; clock_type::now() < deadline && n < kMostRequests; ++n) {
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        const auto t = clock_type::now();
        const httplib::Result got = client.Get(n % 2 == 0 ? "/scores" : "/api/runs?limit=50");
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
        std::lock_guard<std::mutex> lock(mutex);
        get_ms.push_back(ms);
        if (!got || got->status != 200) ++get_failures;
      }
    });
  }
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      std::mt19937 random(static_cast<unsigned>(c + 1));
      httplib::Client client = servers[static_cast<std::size_t>(c % server_count)]->client(120);
      std::string name = "B";
      name += std::to_string(c);
      client.set_keep_alive(true);
      std::vector<int> retry;  // fresh runs answered 503: sent again later
      while (clock_type::now() < deadline && requests++ < kMostRequests) {
        const unsigned pick = fresh_only ? 0 : random() % 4;
        kind k = pick < 2 ? fresh : pick == 2 ? duplicate : damaged;
        int index = -1;
        if (k == fresh) {
          if (!retry.empty()) {
            index = retry.back();
            retry.pop_back();
          } else if ((index = next_fresh++) >= pool) {
            if (fresh_only) {
              double zero = 0;
              pool_out_at.compare_exchange_strong(
                  zero, std::chrono::duration<double>(clock_type::now() - started).count());
              break;
            }
            k = duplicate;
          }
        }
        std::string text;
        if (k == duplicate) {
          std::lock_guard<std::mutex> lock(mutex);
          if (accepted_runs.empty()) {
            k = damaged;
          } else {
            index = accepted_runs[random() % accepted_runs.size()];
          }
        }
        if (k == damaged) {
          text = runs[random() % runs.size()].text;
          const std::size_t at = text.find(" 0x", text.size() / 2);
          text.replace(at, 3, " 0q");
        } else {
          text = runs[index].text;
        }
        const auto t = clock_type::now();
        const httplib::Result r = client.Post("/api/runs", submission(name, text), "application/json");
        const double ms = std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
        const int status = r ? r->status : -1;
        std::lock_guard<std::mutex> lock(mutex);
        samples.push_back({k, status, ms});
        if (!r) failures.push_back(httplib::to_string(r.error()));
        const bool expected = (k == fresh && (status == 201 || status == 200 || status == 503)) ||
                              (k == duplicate && status == 200) || (k == damaged && status == 422);
        if (!expected) ++unexpected;
        if (k == fresh && status == 503) retry.push_back(index);
        if (k == fresh && status == 201) {
          acknowledged[nlohmann::json::parse(r->body)["id"].get<std::string>()] =
              *std::max_element(runs[index].scores.begin(), runs[index].scores.end());
          accepted_runs.push_back(index);
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const double took = pool_out_at > 0 ? pool_out_at.load()
                                      : std::chrono::duration<double>(clock_type::now() - started).count();
  std::vector<long> rss_end;
  for (const auto& one : servers) rss_end.push_back(rss_kib(one->pid()));

  // Every acknowledged entry is there with its score, and nothing else is.
  std::map<std::string, std::uint32_t> stored;
  long total = -1;
  httplib::Client reader = server.client(60);
  for (long offset = 0;; offset += 100) {
    const httplib::Result r = reader.Get("/api/runs?limit=100&offset=" + std::to_string(offset));
    if (!r || r->status != 200) break;
    const nlohmann::json page = nlohmann::json::parse(r->body);
    total = page["total"].get<long>();
    for (const nlohmann::json& e : page["runs"])
      stored[e["id"].get<std::string>()] = e["score"].get<std::uint32_t>();
    if (page["runs"].empty()) break;
  }
  long lost = 0;
  long wrong = 0;
  for (const auto& [id, score] : acknowledged) {
    const auto it = stored.find(id);
    if (it == stored.end()) {
      ++lost;
    } else if (it->second != score) {
      ++wrong;
    }
  }
  wrong += static_cast<long>(stored.size()) - static_cast<long>(acknowledged.size()) + lost;
  int stop_status = 0;
  for (const auto& one : servers) stop_status = std::max(stop_status, one->terminate());
  for (std::size_t i = 0; i < failures.size() && i < 3; ++i)
    std::printf("no answer: %s\n", failures[i].c_str());
  for (const auto& one : servers) {
    std::istringstream log(one->log());
    int shown = 0;
    for (std::string line; std::getline(log, line) && shown < 5;) {
      if (line.find("(connection)") != std::string::npos || line.find(" 500 ") != std::string::npos) {
        std::printf("server: %s\n", line.c_str());
        ++shown;
      }
    }
  }

  std::vector<double> all;
  for (const sample& x : samples) all.push_back(x.ms);
  std::printf("%zu requests in %.1f s: %.1f requests/s; latency p50 %.1f ms, p99 %.1f ms\n", samples.size(),
              took, static_cast<double>(samples.size()) / took, percentile(all, 0.5), percentile(all, 0.99));
  for (int k = 0; k < kinds; ++k) {
    std::vector<double> ms;
    std::map<int, long> statuses;
    for (const sample& x : samples) {
      if (x.k != k) continue;
      ms.push_back(x.ms);
      ++statuses[x.status];
    }
    std::string by_status;
    for (const auto& [st, n] : statuses) {
      char part[48];
      std::snprintf(part, sizeof part, " %d:%ld", st, n);
      by_status += part;
    }
    std::printf("  %-9s %6zu requests, p50 %7.1f ms, p99 %7.1f ms, answers%s\n", kKindNames[k], ms.size(),
                percentile(ms, 0.5), percentile(ms, 0.99), by_status.c_str());
  }
  long verified = 0;
  for (const sample& x : samples) verified += x.k == fresh && x.status == 201;
  std::printf(
      "verified runs: %ld in %.1f s: %.1f a second%s\n", verified, took, static_cast<double>(verified) / took,
      pool_out_at > 0 ? " (the fresh runs ran out before the end: a larger --pool measures longer)" : "");
  if (readers > 0) {
    std::printf(
        "GET /scores and /api/runs: %zu requests, p50 %.1f ms, p99 %.1f ms, max %.1f ms, failed %ld\n",
        get_ms.size(), percentile(get_ms, 0.5), percentile(get_ms, 0.99), percentile(get_ms, 1.0),
        get_failures);
  }
  std::printf("entries: %zu acknowledged, %ld in the table; lost %ld, wrong %ld; unexpected answers %ld\n",
              acknowledged.size(), total, lost, wrong, unexpected);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    std::printf("server %zu memory (resident): %.1f MiB at the start, %.1f MiB at the end\n", i + 1,
                static_cast<double>(rss_start[i]) / 1024, static_cast<double>(rss_end[i]) / 1024);
  }
  std::printf("SIGTERM: worst exit status %d\n", stop_status);
  return lost == 0 && wrong == 0 && unexpected == 0 && stop_status == 0 && get_failures == 0 ? 0 : 1;
}
