// SPDX-License-Identifier: MIT
#include "server/table_check.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace scores {

namespace {

// Plays stored entries again and holds the results against their rows. check_table first runs the
// database's own check, then takes batches from each_replay; its threads draw indexes from a
// shared counter and pass the entries to entry_problem. Each finding goes to the slot of its
// entry, so the calling thread can print them in table order after the join. Scores are compared
// in their stored text form, which score_list rebuilds.
std::string score_list(const std::vector<std::uint32_t>& scores) {
  std::string text;
  for (std::uint32_t s : scores) text.append(text.empty() ? "" : " ").append(std::to_string(s));
  return text;
}

}  // namespace

std::string entry_problem(const stored_replay& entry, verifier& verify) {
  const std::string what = "the entry " + entry.id + ": ";
  replay::replay parsed;
  replay::replay_error error;
  if (!replay::parse_replay(entry.replay, parsed, error)) {
    return what + "its replay does not read: line " + std::to_string(error.line) + ": " + error.message;
  }
  const std::string hash = sha256_hex(canonical_replay(parsed));
  if (hash != entry.hash) return what + "it does not hold the replay it names (hash " + entry.hash + ")";
  if (entry.id != hash.substr(0, 16)) return what + "its address is not its hash's start";
  if (const std::string why = verify.precheck(parsed); !why.empty()) return what + why;
  verdict v;
  // Busy is no verdict on the entry, so it is tried up to 100 times with 50 ms between, about 5
  // seconds of pauses. An entry still busy then is reported as one that does not replay.
  for (int attempt = 0; attempt < 100; ++attempt) {
    v = verify.play(entry.replay, parsed);
    if (v.outcome != verdict::kind::busy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (v.outcome != verdict::kind::accepted) {
    return what + "it does not replay: " + (v.reason.empty() ? v.detail : v.reason);
  }
  const std::string replayed = score_list(v.scores);
  const std::int64_t best = *std::max_element(v.scores.begin(), v.scores.end());
  // Scores 1230 and 560 must be stored as "1230 560" and ranked by 1230; a right list with a wrong
  // best still counts as a difference.
  if (replayed != entry.scores || best != entry.score) {
    return what + "stored scores " + entry.scores + " (ranked by " + std::to_string(entry.score) +
           "), replayed scores " + replayed;
  }
  // An entry without an identity is not faulted for it.
  if (entry.identity && *entry.identity != run_identity(parsed, best_game_of(parsed, v.scores, v.ends))) {
    return what + "its identity is not its run's";
  }
  return {};
}

int check_table(store& table, verifier& verify, const std::string& name, std::FILE* out) {
  const own_check own = table.integrity_check();
  if (!own.done) {
    std::fprintf(out, "%s: %s: skipped: %s\n", name.c_str(), own.name.c_str(), own.verdict.c_str());
  } else {
    std::fprintf(out, "%s: %s: %s\n", name.c_str(), own.name.c_str(), own.verdict.c_str());
  }
  // A check that could not be run does not count as a failure.
  const bool own_failed = own.done && own.verdict != "ok";
  std::int64_t entries = 0;
  std::int64_t differing = 0;
  // Each batch is played by as many threads as the pool has workers.
  const int threads = std::max(1, verify.settings().workers);
  table.each_replay([&](const std::vector<stored_replay>& batch) {
    std::vector<std::string> problems(batch.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        // The increment hands each index to one thread: with 3 entries and 2 threads, 0, 1 and 2
        // are played, and drawing 3 or 4 ends a thread.
        for (std::size_t i; (i = next++) < batch.size();) problems[i] = entry_problem(batch[i], verify);
      });
    }
    for (std::thread& t : workers) t.join();
    for (const std::string& p : problems) {
      if (p.empty()) continue;
      ++differing;
      std::fprintf(out, "%s: %s\n", name.c_str(), p.c_str());
    }
    entries += static_cast<std::int64_t>(batch.size());
    std::fflush(out);
  });
  if (differing == 0 && !own_failed) {
    std::fprintf(out, "%s: ok (%lld runs, every one replayed)\n", name.c_str(),
                 static_cast<long long>(entries));
    return 0;
  }
  std::fprintf(out, "%s: %lld of %lld runs differ%s\n", name.c_str(), static_cast<long long>(differing),
               static_cast<long long>(entries), own_failed ? ", and the database's own check fails" : "");
  return 1;
}

}  // namespace scores
