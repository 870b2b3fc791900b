// SPDX-License-Identifier: MIT
#include "server/store.h"

#include <algorithm>
#include <climits>
#include <cstdio>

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
    // 4: entries an operator took off the table (kept, with the reason), and
    // the table's order as one key a listed entry is found by at any depth:
    // its rank_key, and the blocks of consecutive entries with their counts
    // (built from the entries once this step is made).
    "ALTER TABLE runs ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE runs ADD COLUMN hidden_reason TEXT;"
    "ALTER TABLE runs ADD COLUMN hidden_at BIGINT;"
    "ALTER TABLE runs ADD COLUMN rank_key TEXT{bytewise};"
    "UPDATE runs SET rank_key = {rank_key};"
    "CREATE INDEX runs_listed ON runs (rank_key) WHERE hidden = 0;"
    "DROP INDEX runs_best_first;"
    "CREATE TABLE rank_blocks (first_key TEXT{bytewise} PRIMARY KEY, listed BIGINT NOT NULL);",
};
constexpr std::int64_t kBlocksSince = 4;

// The few words the two databases spell differently: keys compared byte by
// byte (SQLite's own way; PostgreSQL's "C" collation), and an entry's
// rank_key made of its columns (rank_key() below, in SQL).
std::string in_dialect(std::string sql, bool postgresql) {
  const std::pair<std::string, std::string> words[] = {
      {"{bytewise}", postgresql ? " COLLATE \"C\"" : ""},
      {"{rank_key}", postgresql
                         ? "lpad(to_hex(9223372036854775807 - score), 16, '0') || "
                           "lpad(to_hex(GREATEST(submitted_at, 0)), 16, '0') || id"
                         : "printf('%016x%016x', 9223372036854775807 - score, MAX(submitted_at, 0)) || id"},
  };
  for (const auto& [word, spelled] : words) {
    for (std::size_t at; (at = sql.find(word)) != std::string::npos;) sql.replace(at, word.size(), spelled);
  }
  return sql;
}

std::string hex16(std::int64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The start of every rank_key of an entry with this score: the higher the
// score, the lower the key.
std::string score_key(std::int64_t score) { return hex16(INT64_MAX - std::max<std::int64_t>(score, 0)); }

// An entry's place in the table's order as one text: by score (best first),
// then time of submission, then id; compared byte by byte.
std::string rank_key(const run_entry& run) {
  return score_key(run.score) + hex16(std::max<std::int64_t>(run.submitted_at, 0)) + run.id;
}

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
  enum class kind { write, schema, read };
  transaction(connection& c, kind k) : c_(c) {
    k == kind::schema ? c_.begin_schema() : k == kind::read ? c_.begin_read() : c_.begin();
  }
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
    open_ = false;
  }

 private:
  connection& c_;
  bool open_ = true;
};

// The blocks made again from the listed entries, each of `block` entries
// (the last of what is left).
void build_blocks(connection& c, std::int64_t block) {
  c.query("DELETE FROM rank_blocks");
  std::string first;
  for (;;) {
    const std::vector<row> next = c.query(
        "SELECT rank_key FROM runs WHERE hidden = 0 AND rank_key >= $1 ORDER BY rank_key LIMIT 1 OFFSET $2",
        {first, block});
    const std::int64_t listed =
        next.empty()
            ? number(c.query("SELECT COUNT(*) FROM runs WHERE hidden = 0 AND rank_key >= $1", {first})
                         .at(0)
                         .at(0))
            : block;
    c.query("INSERT INTO rank_blocks (first_key, listed) VALUES ($1, $2)", {first, listed});
    if (next.empty()) return;
    first = text(next[0][0]);
  }
}

void migrate(connection& c, bool postgresql, std::int64_t block) {
  transaction t(c, transaction::kind::schema);
  c.run_script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  const std::vector<row> rows = c.query("SELECT MAX(version) FROM schema_version");
  const std::int64_t at = rows.empty() || !rows[0][0] ? 0 : number(rows[0][0]);
  const auto known = static_cast<std::int64_t>(std::size(kMigrations));
  if (at > known) {
    throw store_error("the database's schema is version " + std::to_string(at) +
                      ", newer than this server's " + std::to_string(known));
  }
  for (std::int64_t v = at; v < known; ++v) {
    c.run_script(in_dialect(kMigrations[v], postgresql));
    for (const postgres_step& step : kPostgresSteps) {
      if (postgresql && step.version == v + 1) c.run_script(step.sql);
    }
  }
  if (at < kBlocksSince) build_blocks(c, block);
  if (at < known) {
    c.query("DELETE FROM schema_version");
    c.query("INSERT INTO schema_version (version) VALUES ($1)", {known});
  }
  t.commit();
}

// How many listed entries come before `key` in the table's order: the
// counts of the blocks before its own, and the entries before it in its own.
std::int64_t place_of(connection& c, const std::string& key) {
  const std::vector<row> rows = c.query(
      "SELECT (SELECT COALESCE(SUM(listed), 0) FROM rank_blocks WHERE first_key < b.first_key) + "
      "(SELECT COUNT(*) FROM runs WHERE hidden = 0 AND rank_key >= b.first_key AND rank_key < $1) "
      "FROM (SELECT first_key FROM rank_blocks WHERE first_key <= $1 ORDER BY first_key DESC LIMIT 1) AS b",
      {key});
  return rows.empty() ? 0 : number(rows[0].at(0));
}

// Below every score (no run scores less than 0), past every key.
std::int64_t rank_on(connection& c, std::int64_t score) {
  return place_of(c, score < 0 ? std::string("g") : score_key(score)) + 1;
}

// An entry at `key` listed (+1) or taken off (-1), in a transaction that
// writes: its block counted again, and split in two once it holds more than
// twice `block` entries. On PostgreSQL the blocks are changed by one
// transaction at a time, of every server sharing the database.
void count_listed(connection& c, bool postgresql, std::int64_t block, const std::string& key,
                  std::int64_t by) {
  if (postgresql) c.run_script("LOCK TABLE rank_blocks IN SHARE ROW EXCLUSIVE MODE");
  const std::vector<row> own = c.query(
      "SELECT first_key, listed FROM rank_blocks WHERE first_key <= $1 ORDER BY first_key DESC LIMIT 1",
      {key});
  if (own.empty()) throw store_error("the table's rank blocks are missing");
  const std::string first = text(own[0].at(0));
  const std::int64_t listed = number(own[0].at(1)) + by;
  c.query("UPDATE rank_blocks SET listed = $2 WHERE first_key = $1", {first, listed});
  if (listed <= 2 * block) return;
  const std::int64_t half = listed / 2;
  const std::vector<row> middle = c.query(
      "SELECT rank_key FROM runs WHERE hidden = 0 AND rank_key >= $1 ORDER BY rank_key LIMIT 1 OFFSET $2",
      {first, half});
  if (middle.empty()) throw store_error("a rank block counts more entries than it holds");
  c.query("UPDATE rank_blocks SET listed = $2 WHERE first_key = $1", {first, half});
  c.query("INSERT INTO rank_blocks (first_key, listed) VALUES ($1, $2)", {text(middle[0][0]), listed - half});
}

}  // namespace

// A connection taken from the pool for one call, given back at its end.
class store::lease {
 public:
  explicit lease(store& s) : s_(s), c_(s.take()) {}
  ~lease() { s_.give_back(std::move(c_)); }
  connection* operator->() { return c_.get(); }
  connection& operator*() { return *c_; }

 private:
  store& s_;
  std::unique_ptr<connection> c_;
};

store::store(const std::string& db, int pool_size, std::int64_t rank_block)
    : postgresql_(is_postgresql(db)), rank_block_(std::max<std::int64_t>(rank_block, 1)) {
  for (int i = 0; i < std::max(pool_size, 1); ++i) pool_.push_back(open_connection(db));
  migrate(*pool_.front(), postgresql_, rank_block_);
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
                                     std::int64_t{run.best_open ? 1 : 0},
                                     rank_key(run)};
  constexpr std::string_view insert =
      "INSERT INTO runs (hash, id, name, score, scores, presentations, seed, issued_seed, submitted_at, "
      "replay, identity, best_before, best_open, rank_key) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) ON CONFLICT DO NOTHING RETURNING "
      "id";
  // The entry first: a server that sends the same run at the same moment
  // waits for this one's end, and then finds it a duplicate, where the
  // seed, used up meanwhile, would have refused it. Its block's count goes
  // in the same transaction, so a rank is never off by a run half added.
  transaction t(*c, transaction::kind::write);
  if (c->query(insert, values).empty()) return add_outcome::duplicate;  // the seed stays unused
  if (consume_seed) {
    const std::vector<row> used = c->query(
        "UPDATE issued_seeds SET used_at = $2 WHERE seed = $1 AND used_at IS NULL AND issued_at >= $3 "
        "RETURNING seed",
        {run.seed, run.submitted_at, issued_after});
    if (used.empty()) return add_outcome::seed_refused;  // the entry goes with the rollback
  }
  count_listed(*c, postgresql_, rank_block_, rank_key(run), +1);
  t.commit();
  return add_outcome::added;
}

std::int64_t store::rank_of(std::int64_t score) {
  lease c(*this);
  return rank_on(*c, score);
}

// The listed entries from `from_key` on (or after it), the first of them at
// `place` in the table once `skip` are passed, with their ranks: the first's
// counted, each next one's its place where its score is lower.
std::vector<ranked_entry> store::page_from(connection& c, const std::string& from_key, bool inclusive,
                                           std::int64_t place, std::int64_t skip, std::int64_t limit) {
  const std::vector<row> rows = c.query(
      std::string("SELECT id, hash, name, score, scores, presentations, seed, issued_seed, submitted_at "
                  "FROM runs WHERE hidden = 0 AND rank_key ") +
          (inclusive ? ">=" : ">") + " $1 ORDER BY rank_key LIMIT $2 OFFSET $3",
      {from_key, limit, skip});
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
    if (out.empty()) {
      e.rank = rank_on(c, e.run.score);
    } else {
      const ranked_entry& before = out.back();
      e.rank =
          e.run.score == before.run.score ? before.rank : place + static_cast<std::int64_t>(out.size()) + 1;
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<ranked_entry> store::table(std::int64_t limit, std::int64_t offset) {
  lease c(*this);
  transaction t(*c, transaction::kind::read);
  // The block that holds the entry at `offset`, and how many come before it.
  const std::vector<row> block = c->query(
      "SELECT first_key, reached - listed FROM (SELECT first_key, listed, SUM(listed) OVER (ORDER BY "
      "first_key) AS reached FROM rank_blocks) AS counted WHERE reached > $1 ORDER BY first_key LIMIT 1",
      {offset});
  std::vector<ranked_entry> out;
  if (!block.empty()) {
    out = page_from(*c, text(block[0].at(0)), true, offset, offset - number(block[0].at(1)), limit);
  }
  t.commit();
  return out;
}

std::optional<std::vector<ranked_entry>> store::table_after(const std::string& id, std::int64_t limit) {
  lease c(*this);
  transaction t(*c, transaction::kind::read);
  const std::vector<row> at = c->query("SELECT rank_key FROM runs WHERE id = $1 AND hidden = 0", {id});
  std::optional<std::vector<ranked_entry>> out;
  if (!at.empty()) {
    const std::string key = text(at[0].at(0));
    out = page_from(*c, key, false, place_of(*c, key) + 1, 0, limit);
  }
  t.commit();
  return out;
}

std::int64_t store::count() {
  lease c(*this);
  return number(c->query("SELECT COALESCE(SUM(listed), 0) FROM rank_blocks").at(0).at(0));
}

bool store::is_hidden(const std::string& id) {
  lease c(*this);
  const std::vector<row> rows = c->query("SELECT hidden FROM runs WHERE id = $1", {id});
  return !rows.empty() && number(rows[0].at(0)) != 0;
}

listing_change store::hide(const std::string& id, const std::string& reason, std::int64_t now) {
  return change_listing(id, true, reason, now);
}

listing_change store::show(const std::string& id) { return change_listing(id, false, {}, 0); }

// The entry hidden with `reason` at `now`, or listed again; what it was
// before (its reason and time where it was hidden) where nothing changed,
// and where it is listed again.
listing_change store::change_listing(const std::string& id, bool hide, const std::string& reason,
                                     std::int64_t now) {
  lease c(*this);
  transaction t(*c, transaction::kind::write);
  listing_change change;
  const std::vector<row> was =
      c->query("SELECT name, score, hidden_reason, hidden_at FROM runs WHERE id = $1", {id});
  if (was.empty()) return change;
  change.name = text(was[0].at(0));
  change.score = number(was[0].at(1));
  change.reason = text(was[0].at(2));
  change.hidden_at = was[0].at(3) ? number(was[0].at(3)) : 0;
  // Only an entry that is not so already: two operators at once change it once.
  const std::vector<row> changed =
      hide ? c->query(
                 "UPDATE runs SET hidden = 1, hidden_reason = $2, hidden_at = $3 WHERE id = $1 AND "
                 "hidden = 0 RETURNING rank_key",
                 {id, reason, now})
           : c->query(
                 "UPDATE runs SET hidden = 0, hidden_reason = NULL, hidden_at = NULL WHERE id = $1 AND "
                 "hidden = 1 RETURNING rank_key",
                 {id});
  if (changed.empty()) {
    change.outcome = listing_change::kind::unchanged;
    return change;
  }
  count_listed(*c, postgresql_, rank_block_, text(changed[0].at(0)), hide ? -1 : +1);
  t.commit();
  change.outcome = listing_change::kind::done;
  if (hide) {
    change.reason = reason;
    change.hidden_at = now;
  }
  return change;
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
