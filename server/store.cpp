// SPDX-License-Identifier: MIT
#include "server/store.h"

#include <algorithm>

namespace scores {

namespace {

// The schema, one step a version; a database is brought up to the last.
// Written once for both databases: BIGINT, TEXT and INTEGER mean the same
// to each, and a flag is an INTEGER 0 or 1.
constexpr const char* kMigrations[] = {
    // 1: the runs, best first, and the seeds handed out for ranked runs.
    "CREATE TABLE runs ("
    "  hash TEXT PRIMARY KEY,"
    "  id TEXT NOT NULL UNIQUE,"
    "  name TEXT NOT NULL,"
    "  score BIGINT NOT NULL,"
    "  scores TEXT NOT NULL,"
    "  presentations BIGINT NOT NULL,"
    "  seed BIGINT NOT NULL,"
    "  issued_seed INTEGER NOT NULL,"
    "  submitted_at BIGINT NOT NULL,"
    "  replay TEXT NOT NULL);"
    "CREATE INDEX runs_best_first ON runs (score DESC, submitted_at, id);"
    "CREATE TABLE issued_seeds ("
    "  seed BIGINT PRIMARY KEY,"
    "  issued_at BIGINT NOT NULL,"
    "  used_at BIGINT);",
    // 2: a run's identity (its data, seed and key bytes up to the end of its
    // best game), unique; entries stored before are given theirs by playing
    // them again at the server's start.
    "ALTER TABLE runs ADD COLUMN identity TEXT;"
    "ALTER TABLE runs ADD COLUMN best_before BIGINT;"
    "ALTER TABLE runs ADD COLUMN best_open INTEGER;"
    "CREATE UNIQUE INDEX runs_identity ON runs (identity);"
    "CREATE INDEX runs_seed ON runs (seed);",
    // 3: what several servers on one database share besides the runs: each
    // client address's place in its limits, and the seeds found by age so
    // that expiring them reads only the expired ones.
    "CREATE TABLE address_limits ("
    "  kind TEXT NOT NULL,"
    "  address TEXT NOT NULL,"
    "  ready_at BIGINT NOT NULL,"
    "  refused INTEGER NOT NULL,"
    "  PRIMARY KEY (kind, address));"
    "CREATE INDEX address_limits_by_time ON address_limits (ready_at);"
    "CREATE INDEX issued_seeds_by_age ON issued_seeds (issued_at);",
};

// What a step adds on PostgreSQL only, after the step itself (by number).
struct postgres_step {
  std::int64_t version;
  const char* sql;
};
constexpr postgres_step kPostgresSteps[] = {
    // A limit's rows are not worth a write-ahead log: after a crash of the
    // database they start again from nothing.
    {3, "ALTER TABLE address_limits SET UNLOGGED"},
};

// Rows deleted by one sweep of what has expired.
constexpr std::int64_t kSweepRows = 500;

std::int64_t number(const std::optional<std::string>& text) {
  if (!text) throw store_error("a NULL where a number belongs");
  return std::stoll(*text);
}

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

// A row of (hash, id, score, scores, replay, identity).
stored_replay stored(const row& r) {
  return {text(r.at(0)), text(r.at(1)), number(r.at(2)), text(r.at(3)), text(r.at(4)), r.at(5)};
}

bool id_of_identity_on(connection& c, const std::string& identity) {
  return !c.query("SELECT id FROM runs WHERE identity = $1", {identity}).empty();
}

// Rolls back what is still open when it goes out of scope (an exception).
class transaction {
 public:
  // If the begin throws, the object was never built, so no rollback is tried.
  transaction(connection& c, bool schema) : c_(c) { schema ? c_.begin_schema() : c_.begin(); }
  ~transaction() {
    if (open_) {
      try {
        c_.rollback();
      } catch (const store_error&) {
        // the connection is broken: the database drops the transaction itself
      }
    }
  }
  void commit() {
    c_.commit();
    // Reached only when the commit succeeded; if it throws, the destructor still tries a rollback.
    open_ = false;
  }

 private:
  connection& c_;
  bool open_ = true;
};

void migrate(connection& c, bool postgres) {
  transaction t(c, true);
  c.run_script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  const std::vector<row> rows = c.query("SELECT MAX(version) FROM schema_version");
  const std::int64_t at = rows.empty() || !rows[0][0] ? 0 : number(rows[0][0]);
  const auto known = static_cast<std::int64_t>(std::size(kMigrations));
  if (at > known) {
    throw store_error("the database's schema is version " + std::to_string(at) +
                      ", newer than this server's " + std::to_string(known));
  }
  for (std::int64_t v = at; v < known; ++v) {
    c.run_script(kMigrations[v]);
    for (const postgres_step& step : kPostgresSteps) {
      if (postgres && step.version == v + 1) c.run_script(step.sql);
    }
  }
  if (at < known) {
    c.query("DELETE FROM schema_version");
    c.query("INSERT INTO schema_version (version) VALUES ($1)", {known});
  }
  t.commit();
}

}  // namespace

// A connection taken from the pool for one call, given back at its end.
class store::lease {
 public:
  // Waits while the pool is empty. A method that holds a lease must not call another that takes
  // its own: with a pool of one it would wait for itself.
  explicit lease(store& s) : s_(s), c_(s.take()) {}
  ~lease() { s_.give_back(std::move(c_)); }
  connection* operator->() { return c_.get(); }
  connection& operator*() { return *c_; }

 private:
  store& s_;
  std::unique_ptr<connection> c_;
};

store::store(const std::string& db, int pool_size) : shared_(is_postgresql(db)) {
  for (int i = 0; i < std::max(pool_size, 1); ++i) pool_.push_back(open_connection(db));
  migrate(*pool_.front(), shared_);
}

std::unique_ptr<connection> store::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  free_.wait(lock, [this] { return !pool_.empty(); });
  std::unique_ptr<connection> c = std::move(pool_.back());
  pool_.pop_back();
  return c;
}

void store::give_back(std::unique_ptr<connection> c) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pool_.push_back(std::move(c));
  }
  free_.notify_one();
}

std::optional<std::string> store::id_of_hash(const std::string& hash) {
  lease c(*this);
  const std::vector<row> rows = c->query("SELECT id FROM runs WHERE hash = $1", {hash});
  if (rows.empty()) return std::nullopt;
  return text(rows[0][0]);
}

std::optional<std::pair<std::string, std::int64_t>> store::entry_of_identity(const std::string& identity) {
  lease c(*this);
  const std::vector<row> rows = c->query("SELECT id, score FROM runs WHERE identity = $1", {identity});
  if (rows.empty()) return std::nullopt;
  return std::make_pair(text(rows[0].at(0)), number(rows[0].at(1)));
}

std::vector<game_bound> store::best_game_bounds(std::int64_t seed) {
  lease c(*this);
  std::vector<game_bound> out;
  for (const row& r : c->query("SELECT DISTINCT best_before, best_open FROM runs WHERE seed = $1 AND "
                               "identity IS NOT NULL ORDER BY best_before, best_open LIMIT 1000",
                               {seed})) {
    out.push_back({number(r.at(0)), number(r.at(1)) != 0});
  }
  return out;
}

std::vector<stored_replay> store::runs_without_identity() {
  lease c(*this);
  std::vector<stored_replay> out;
  for (const row& r : c->query("SELECT hash, id, score, scores, replay, identity FROM runs WHERE identity IS "
                               "NULL ORDER BY submitted_at, id")) {
    out.push_back(stored(r));
  }
  return out;
}

bool store::set_identity(const std::string& hash, const std::string& identity, const game_bound& best) {
  lease c(*this);
  if (id_of_identity_on(*c, identity)) return false;
  c->query("UPDATE runs SET identity = $2, best_before = $3, best_open = $4 WHERE hash = $1",
           {hash, identity, best.before, std::int64_t{best.open ? 1 : 0}});
  return true;
}

void store::each_replay(const std::function<void(const std::vector<stored_replay>&)>& each) {
  std::string after;
  for (;;) {
    std::vector<stored_replay> batch;
    {
      lease c(*this);
      for (const row& r : c->query("SELECT hash, id, score, scores, replay, identity FROM runs WHERE hash > "
                                   "$1 ORDER BY hash LIMIT 200",
                                   {after})) {
        batch.push_back(stored(r));
      }
    }
    if (batch.empty()) return;
    after = batch.back().hash;
    each(batch);
  }
}

add_outcome store::add_run(const run_entry& run, const std::string& replay_text, bool consume_seed,
                           std::int64_t issued_after) {
  lease c(*this);
  const std::vector<param> values = {run.hash,
                                     run.id,
                                     run.name,
                                     run.score,
                                     run.scores,
                                     run.presentations,
                                     run.seed,
                                     std::int64_t{run.issued_seed ? 1 : 0},
                                     run.submitted_at,
                                     replay_text,
                                     run.identity,
                                     run.best_before,
                                     std::int64_t{run.best_open ? 1 : 0}};
  constexpr std::string_view insert =
      "INSERT INTO runs (hash, id, name, score, scores, presentations, seed, issued_seed, submitted_at, "
      "replay, identity, best_before, best_open) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) ON CONFLICT DO NOTHING RETURNING id";
  // One statement is its own transaction: one round trip, committed (and on
  // the disk) when it returns.
  if (!consume_seed) return c->query(insert, values).empty() ? add_outcome::duplicate : add_outcome::added;
  // The entry first: a server that sends the same run at the same moment
  // waits for this one's end, and then finds it a duplicate, where the
  // seed, used up meanwhile, would have refused it.
  transaction t(*c, false);
  if (c->query(insert, values).empty()) return add_outcome::duplicate;  // the seed stays unused
  const std::vector<row> used = c->query(
      "UPDATE issued_seeds SET used_at = $2 WHERE seed = $1 AND used_at IS NULL AND issued_at >= $3 "
      "RETURNING seed",
      {run.seed, run.submitted_at, issued_after});
  if (used.empty()) return add_outcome::seed_refused;  // the entry goes with the rollback
  t.commit();
  return add_outcome::added;
}

std::int64_t store::rank_of(std::int64_t score) {
  lease c(*this);
  // With scores 900, 700 and 700 stored, a 700 ranks 2 and a 500 ranks 4.
  return number(c->query("SELECT COUNT(*) FROM runs WHERE score > $1", {score}).at(0).at(0)) + 1;
}

std::vector<ranked_entry> store::table(std::int64_t limit, std::int64_t offset) {
  lease c(*this);
  // The rank is counted over the whole table, so it does not depend on the page asked for. Time
  // and id settle ties, which gives equal scores a fixed order from page to page. The columns are
  // read below by position, so the two lists must change together.
  const std::vector<row> rows = c->query(
      "SELECT id, hash, name, score, scores, presentations, seed, issued_seed, submitted_at, "
      "(SELECT COUNT(*) FROM runs AS better WHERE better.score > runs.score) + 1 "
      "FROM runs ORDER BY score DESC, submitted_at, id LIMIT $1 OFFSET $2",
      {limit, offset});
  std::vector<ranked_entry> out;
  for (const row& r : rows) {
    ranked_entry e;
    e.run.id = text(r.at(0));
    e.run.hash = text(r.at(1));
    e.run.name = text(r.at(2));
    e.run.score = number(r.at(3));
    e.run.scores = text(r.at(4));
    e.run.presentations = number(r.at(5));
    e.run.seed = number(r.at(6));
    e.run.issued_seed = number(r.at(7)) != 0;
    e.run.submitted_at = number(r.at(8));
    e.rank = number(r.at(9));
    out.push_back(std::move(e));
  }
  return out;
}

std::int64_t store::count() {
  lease c(*this);
  return number(c->query("SELECT COUNT(*) FROM runs").at(0).at(0));
}

std::optional<std::string> store::replay_of(const std::string& id) {
  lease c(*this);
  const std::vector<row> rows = c->query("SELECT replay FROM runs WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  return text(rows[0][0]);
}

bool store::issue_seed(std::int64_t seed, std::int64_t now) {
  lease c(*this);
  return !c->query(
               "INSERT INTO issued_seeds (seed, issued_at) VALUES ($1, $2) ON CONFLICT (seed) DO NOTHING "
               "RETURNING seed",
               {seed, now})
              .empty();
}

bool store::forget_seeds(std::int64_t before) {
  lease c(*this);
  // Used or not, a seed handed out before `before` can no longer be used:
  // its row only takes room.
  return c->query(
              "DELETE FROM issued_seeds WHERE seed IN (SELECT seed FROM issued_seeds WHERE issued_at < $1 "
              "ORDER BY issued_at LIMIT $2) RETURNING seed",
              {before, kSweepRows})
             .size() == static_cast<std::size_t>(kSweepRows);
}

limit_answer store::take_limit(const std::string& kind, const std::string& address, std::int64_t now_ms,
                               std::int64_t spacing_ms, std::int64_t window_ms) {
  lease c(*this);
  // GCRA: a request moves the address's place on by `spacing_ms` from now or
  // from where it was, whichever is later, and is taken while that place is
  // at most `window_ms` ahead of now. The row's update holds it until the
  // statement's end, so that servers counting the same address at once count
  // one after another; one statement, one round trip.
  const std::string moved =
      "(CASE WHEN address_limits.ready_at > CAST($3 AS BIGINT) THEN address_limits.ready_at ELSE CAST($3 AS "
      "BIGINT) END) + CAST($4 AS BIGINT)";
  const std::string fits = moved + " <= CAST($3 AS BIGINT) + CAST($5 AS BIGINT)";
  const std::vector<row> rows = c->query(
      "INSERT INTO address_limits (kind, address, ready_at, refused) "
      "VALUES ($1, $2, CAST($3 AS BIGINT) + CAST($4 AS BIGINT), 0) ON CONFLICT (kind, address) DO UPDATE SET "
      "refused = CASE WHEN " +
          fits + " THEN 0 ELSE 1 END, ready_at = CASE WHEN " + fits + " THEN " + moved +
          " ELSE address_limits.ready_at END RETURNING ready_at, refused",
      {kind, address, now_ms, spacing_ms, window_ms});
  return {number(rows.at(0).at(1)) == 0, number(rows.at(0).at(0))};
}

bool store::forget_limits(std::int64_t before_ms) {
  lease c(*this);
  return c->query(
              "DELETE FROM address_limits WHERE ready_at < $1 AND (kind, address) IN (SELECT kind, address "
              "FROM address_limits WHERE ready_at < $1 ORDER BY ready_at LIMIT $2) RETURNING kind",
              {before_ms, kSweepRows})
             .size() == static_cast<std::size_t>(kSweepRows);
}

own_check store::integrity_check() {
  lease c(*this);
  return c->integrity_check();
}

}  // namespace scores
