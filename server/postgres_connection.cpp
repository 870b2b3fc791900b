// SPDX-License-Identifier: MIT
// The score table in PostgreSQL, through libpq. The address is libpq's own
// ("postgresql://user@host/db?..."); a password comes from libpq's own
// means (PGPASSWORD, PGPASSFILE or ~/.pgpass), never from the command
// line, where every user of the machine could read it.
#include <libpq-fe.h>

#include <memory>

#include "server/store.h"

namespace scores {

namespace {

struct result_deleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using result_ptr = std::unique_ptr<PGresult, result_deleter>;

class postgres_connection final : public connection {
 public:
  explicit postgres_connection(const std::string& address) : pg_(PQconnectdb(address.c_str())) {
    if (pg_ == nullptr) throw store_error("PostgreSQL: out of memory");
    if (PQstatus(pg_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(pg_);
      PQfinish(pg_);
      throw store_error("cannot connect to PostgreSQL (" + describe_database(address) + "): " + trimmed(why));
    }
    // Only the server's own messages; notices such as "relation already
    // exists, skipping" would go to the standard error otherwise.
    PQsetNoticeProcessor(
        pg_, [](void*, const char*) {}, nullptr);
  }
  ~postgres_connection() override { PQfinish(pg_); }

  std::vector<row> query(std::string_view sql, const std::vector<param>& params) override {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const param& p : params) {
      texts.push_back(std::holds_alternative<std::int64_t>(p) ? std::to_string(std::get<std::int64_t>(p))
                                                              : std::get<std::string>(p));
    }
    std::vector<const char*> values;
    for (const std::string& t : texts) values.push_back(t.c_str());
    const std::string statement(sql);
    const result_ptr r = run(statement, true, [&] {
      return PQexecParams(pg_, statement.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                          nullptr, nullptr, 0);
    });
    std::vector<row> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      row out;
      for (int c = 0; c < PQnfields(r.get()); ++c) {
        if (PQgetisnull(r.get(), i, c)) {
          out.emplace_back();
        } else {
          out.emplace_back(
              std::string(PQgetvalue(r.get(), i, c), static_cast<std::size_t>(PQgetlength(r.get(), i, c))));
        }
      }
      rows.push_back(std::move(out));
    }
    return rows;
  }

  void run_script(std::string_view sql) override { script(std::string(sql), true); }

  void begin() override {
    run_script("BEGIN");
    in_transaction_ = true;
  }
  // Servers that start together bring the schema up one after another.
  void begin_schema() override {
    begin();
    query("SELECT pg_advisory_xact_lock(7215401)", {});
  }
  void commit() override {
    in_transaction_ = false;
    script("COMMIT", false);  // never again on a new connection: it would report a lost commit as made
  }
  void rollback() override {
    in_transaction_ = false;
    run_script("ROLLBACK");
  }

  // amcheck's check of every index of the table's relations (where the
  // extension is installed), and of the tables' visibility.
  own_check integrity_check() override {
    own_check c{false, "PostgreSQL's amcheck", {}};
    if (query("SELECT 1 FROM pg_extension WHERE extname = 'amcheck'", {}).empty()) {
      c.verdict = "not installed in this database (as a superuser: CREATE EXTENSION amcheck)";
      return c;
    }
    if (query("SELECT 1 WHERE has_function_privilege('bt_index_check(regclass, boolean)', 'EXECUTE')", {})
            .empty()) {
      c.verdict =
          "this role may not run it (as a superuser: GRANT EXECUTE ON FUNCTION bt_index_check(regclass, "
          "boolean) TO " +
          query("SELECT current_user", {}).at(0).at(0).value_or("the server's role") + ")";
      return c;
    }
    c.done = true;
    try {
      query(
          "SELECT bt_index_check(i.indexrelid, true) FROM pg_index AS i JOIN pg_class AS t ON t.oid = "
          "i.indrelid WHERE t.relname IN ('runs', 'issued_seeds', 'schema_version') AND "
          "t.relnamespace = current_schema()::regnamespace",
          {});
      c.verdict = "ok";
    } catch (const store_error& e) {
      c.verdict = e.what();
    }
    return c;
  }

 private:
  static std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& ch : s) {
      if (ch == '\n') ch = ' ';
    }
    return s;
  }
  void check(PGresult* r, const std::string& sql) {
    if (succeeded(r)) return;
    throw store_error("PostgreSQL: '" + sql.substr(0, 60) + "': " + trimmed(PQerrorMessage(pg_)));
  }

  void script(const std::string& statement, bool may_retry) {
    run(statement, may_retry, [&] { return PQexec(pg_, statement.c_str()); });
  }

  // A connection lost between transactions (the database restarted, an
  // administrator ended the session) is made again, and a statement outside
  // a transaction that found it lost runs once more there; one lost inside a
  // transaction fails that transaction.
  template <typename Exec>
  result_ptr run(const std::string& statement, bool may_retry, Exec exec) {
    reconnect_if_lost();
    result_ptr r(exec());
    if (!succeeded(r.get()) && PQstatus(pg_) == CONNECTION_BAD && may_retry && !in_transaction_) {
      reconnect_if_lost();
      r.reset(exec());
    }
    check(r.get(), statement);
    return r;
  }
  static bool succeeded(PGresult* r) {
    const ExecStatusType status = PQresultStatus(r);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

  void reconnect_if_lost() {
    if (PQstatus(pg_) != CONNECTION_BAD) return;
    if (in_transaction_) {
      in_transaction_ = false;
      throw store_error("PostgreSQL: the connection was lost in the middle of a transaction");
    }
    PQreset(pg_);
    if (PQstatus(pg_) != CONNECTION_OK)
      throw store_error("PostgreSQL: cannot connect again: " + trimmed(PQerrorMessage(pg_)));
  }

  PGconn* pg_;
  bool in_transaction_ = false;
};

bool has_password(const std::string& address) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
  PQfreemem(error);
  if (options == nullptr) return false;
  bool found = false;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != '\0') found = true;
  }
  PQconninfoFree(options);
  return found;
}

}  // namespace

std::unique_ptr<connection> open_sqlite(const std::string& path);

bool is_postgresql(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string describe_database(const std::string& db) {
  if (!is_postgresql(db)) return "SQLite file " + db;
  // Only the parts that say where: never a password.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(db.c_str(), &error);
  PQfreemem(error);
  if (options == nullptr) return "PostgreSQL (an address libpq cannot read)";
  std::string where;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    const std::string_view k(o->keyword);
    if (o->val == nullptr || *o->val == '\0') continue;
    if (k == "host" || k == "hostaddr" || k == "port" || k == "dbname" || k == "user") {
      where.append(where.empty() ? "" : " ").append(k).append("=").append(o->val);
    }
  }
  PQconninfoFree(options);
  return "PostgreSQL " + where;
}

std::unique_ptr<connection> open_connection(const std::string& db) {
  if (!is_postgresql(db)) return open_sqlite(db);
  if (has_password(db)) {
    throw store_error(
        "the database address holds a password, which every user of this machine could read on the command "
        "line: give it in PGPASSWORD or a password file (PGPASSFILE, ~/.pgpass) instead");
  }
  return std::make_unique<postgres_connection>(db);
}

}  // namespace scores
