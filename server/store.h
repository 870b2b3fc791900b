// SPDX-License-Identifier: MIT
// The score table's storage: one schema with its migrations and one set of
// queries, over either an SQLite file (embedded, the default) or a
// PostgreSQL database (several server processes may share it).
//
// Every query goes through bound parameters. An entry is stored in one
// transaction that is committed before `add_run` returns: what it reports
// as added survives the process being killed at any moment after.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace scores {

// A fault of the database (it cannot be opened, a query failed): the
// message is for the server's log, never for a client.
struct store_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What the database's own check said: `done` false where it cannot be run
// here (then `verdict` says why and what would let it), else "ok" or what
// is wrong.
struct own_check {
  bool done = false;
  std::string name;  // "SQLite's integrity_check", "PostgreSQL's amcheck"
  std::string verdict;
};

using param = std::variant<std::int64_t, std::string>;
using row = std::vector<std::optional<std::string>>;

// One connection, used by one thread at a time. Queries are written once,
// with the parameters $1, $2, ... that both databases read.
class connection {
 public:
  virtual ~connection() = default;
  virtual std::vector<row> query(std::string_view sql, const std::vector<param>& params = {}) = 0;
  // Statements without parameters, several at once (the migrations).
  virtual void run_script(std::string_view sql) = 0;
  virtual void begin() = 0;         // a transaction that will write
  virtual void begin_schema() = 0;  // one that holds every other server off the schema
  virtual void commit() = 0;
  virtual void rollback() = 0;
  // The database's own check of its files or indexes.
  virtual own_check integrity_check() = 0;
};

// Opens "postgresql://..." / "postgres://..." (libpq's own forms, the
// password from its environment or password file) or else an SQLite file.
std::unique_ptr<connection> open_connection(const std::string& db);
bool is_postgresql(const std::string& db);
// The database named for the log: a PostgreSQL address without its password.
std::string describe_database(const std::string& db);

struct run_entry {
  std::string id;    // the first 16 hex digits of `hash`: the run's address
  std::string hash;  // SHA-256 of the replay file's bytes
  std::string name;
  std::int64_t score = 0;  // the best game's
  std::string scores;      // every game's, as the replay reached them: "1230 560"
  std::int64_t presentations = 0;
  std::int64_t seed = 0;
  bool issued_seed = false;       // the seed was handed out by the server for this run
  std::int64_t submitted_at = 0;  // Unix seconds
  // What makes it this run (verifier.h, run_identity): no two entries share it.
  std::string identity;
  std::int64_t best_before = 0;  // the key bytes before this position decide the best game
  bool best_open = false;        // the run ended during its best game
};

// Where the best game of an entry on a seed ends.
struct game_bound {
  std::int64_t before = 0;
  bool open = false;
};

// An entry's replay as stored, to be played again.
struct stored_replay {
  std::string hash;
  std::string id;
  std::int64_t score = 0;
  std::string scores;
  std::string replay;
  std::optional<std::string> identity;
};

struct ranked_entry {
  std::int64_t rank = 0;  // 1 for the best; equal scores share a rank
  run_entry run;
};

enum class add_outcome { added, duplicate, seed_refused };

// A request counted against an address's limit: taken, or refused; either
// way when the address's place in the limit is (Unix milliseconds).
struct limit_answer {
  bool taken = false;
  std::int64_t ready_at = 0;
};

class store {
 public:
  // Opens `pool_size` connections and brings the schema up to date.
  store(const std::string& db, int pool_size);

  // The entry of the replay with this hash, if it is in the table.
  std::optional<std::string> id_of_hash(const std::string& hash);
  // The entry with this identity, if it is in the table: its id and score.
  std::optional<std::pair<std::string, std::int64_t>> entry_of_identity(const std::string& identity);
  // Where the best games of the entries on `seed` end (each bound once).
  std::vector<game_bound> best_game_bounds(std::int64_t seed);
  // The entries whose identity is not known yet (stored before it was kept).
  std::vector<stored_replay> runs_without_identity();
  // Records an entry's identity; false when another entry has it.
  bool set_identity(const std::string& hash, const std::string& identity, const game_bound& best);
  // Calls `each` with every entry's replay, a batch of them at a time.
  void each_replay(const std::function<void(const std::vector<stored_replay>&)>& each);
  // Adds `run` (with the replay's text) and commits; `duplicate` when an
  // entry has its hash or its identity. With `consume_seed`
  // the seed must have been issued no earlier than `issued_after` and not
  // used yet: it is used up in the same transaction.
  add_outcome add_run(const run_entry& run, const std::string& replay_text, bool consume_seed,
                      std::int64_t issued_after);
  std::int64_t rank_of(std::int64_t score);
  std::vector<ranked_entry> table(std::int64_t limit, std::int64_t offset);
  std::int64_t count();
  std::optional<std::string> replay_of(const std::string& id);

  // Records a seed handed out now; false when it was handed out before.
  bool issue_seed(std::int64_t seed, std::int64_t now);
  // Forgets some of the seeds handed out before `before` (a bounded batch):
  // true when there may be more.
  bool forget_seeds(std::int64_t before);

  // Whether several server processes may share this table (PostgreSQL):
  // then what they count per client address is counted here too.
  bool shared() const { return shared_; }
  // Counts one request of `kind` from `address` (address_limits.h says how).
  limit_answer take_limit(const std::string& kind, const std::string& address, std::int64_t now_ms,
                          std::int64_t spacing_ms, std::int64_t window_ms);
  // Forgets some of the places that are back at nothing by `before_ms`
  // (a bounded batch): true when there may be more.
  bool forget_limits(std::int64_t before_ms);

  // The database's own check of its files or indexes.
  own_check integrity_check();

 private:
  class lease;
  std::unique_ptr<connection> take();
  void give_back(std::unique_ptr<connection> c);

  bool shared_ = false;
  std::mutex mutex_;
  std::condition_variable free_;
  std::vector<std::unique_ptr<connection>> pool_;
};

}  // namespace scores
