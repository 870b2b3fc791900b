// SPDX-License-Identifier: MIT
// The proof of a run: its replay played again by the project's own headless
// runner (`skylance-run --replay`), one child process a replay, in a
// bounded pool behind a bounded queue.
//
// Why a child process: the game keeps its state in globals (one run per
// process), and this server runs many threads; a fork that went on to run
// the game would inherit every other thread's locks. A child that execs
// the runner starts clean, with limits of its own (CPU time, memory, no
// files written, no core), and is killed when it outlasts its time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/replay/replay_file.h"

namespace scores {

struct verifier_settings {
  std::string runner;                       // the skylance-run program
  std::string data_dir;                     // the data files the server ranks runs of
  int workers = 1;                          // replays played at once
  int queue = 4;                            // replays that may wait for a worker
  std::int64_t max_presentations = 108000;  // an hour of play
  int seconds = 60;                         // for one replay, wall clock and CPU
};

struct verdict {
  enum class kind { accepted, refused, busy, failed };
  kind outcome = kind::failed;
  std::string reason;                 // refused: one line for the player
  std::vector<std::uint32_t> scores;  // accepted: each game's, as replayed
  // accepted: each game's end, the presentations made at its first game-over
  // screen (0: the run ended during it)
  std::vector<std::uint64_t> ends;
  std::string detail;  // for the server's log
};

class verifier {
 public:
  explicit verifier(verifier_settings settings);
  ~verifier();
  verifier(const verifier&) = delete;
  verifier& operator=(const verifier&) = delete;

  // The digest of the server's own data files.
  const std::string& data_digest() const { return digest_; }
  const verifier_settings& settings() const { return settings_; }

  // What the file itself rules out before anything is played: a cut-short
  // run, other data files, no scores, too long. Empty when none.
  std::string precheck(const replay::replay& r) const;

  // Plays `text` (already read into `parsed`, prechecked) through the pool:
  // `busy` at once when every worker and every place in the queue is taken.
  verdict play(const std::string& text, const replay::replay& parsed);

 private:
  verdict run_child(const std::string& text, const replay::replay& parsed);

  verifier_settings settings_;
  std::string digest_;
  std::string temp_dir_;
  std::mutex mutex_;
  std::condition_variable worker_free_;
  int admitted_ = 0;  // running and waiting
  int running_ = 0;
  std::uint64_t serial_ = 0;
};

// The replay as the game's writer writes it: its header, its key bytes and
// its end line, without the comments, blank lines or spacing a file may add.
// Two files of the same run have the same form: it is what the table
// stores, hashes and plays.
std::string canonical_replay(const replay::replay& r);

// Where a run's best game (the first with the highest score) ends: the key
// bytes before `before` decide it. `open`: the run ended during that game,
// and `before` is the run's end.
struct best_game {
  std::uint64_t before = 0;
  bool open = false;
};
best_game best_game_of(const replay::replay& r, const std::vector<std::uint32_t>& scores,
                       const std::vector<std::uint64_t>& ends);

// A run's identity: SHA-256 of its data digest, its seed and the key bytes
// at their positions up to the end of its best game. Two runs that share
// their best game share it, whatever their version string, end line,
// comments or what they add after that game say. For an open game the end
// itself is left out: a run moved on by presentations without a byte plays
// the same game.
std::string run_identity(const replay::replay& r, const best_game& best);

// SHA-256 of `bytes` as 64 lower-case hex digits (OpenSSL).
std::string sha256_hex(const std::string& bytes);

}  // namespace scores
