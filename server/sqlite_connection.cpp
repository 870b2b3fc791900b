// SPDX-License-Identifier: MIT
// The score table in an SQLite file: WAL journal, every commit synced.
#include <sqlite3.h>

#include <cstdio>

#include "server/store.h"

namespace scores {

namespace {

class sqlite_connection final : public connection {
 public:
  explicit sqlite_connection(const std::string& path) {
    // NOMUTEX leaves out SQLite's own lock on the handle, so two threads must not use this object
    // at once.
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      // A destructor does not run for a constructor that throws, so the handle is closed here,
      // after its message was copied.
      sqlite3_close(db_);
      throw store_error("cannot open the SQLite file " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10000);
    // A commit is on the disk when it returns (FULL), and readers do not
    // wait for the writer (WAL).
    run_script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
  }
  ~sqlite_connection() override { sqlite3_close(db_); }

  std::vector<row> query(std::string_view sql, const std::vector<param>& params) override {
    sqlite3_stmt* stmt = nullptr;
    // The null tail pointer means that text after the first statement is ignored: several
    // statements need run_script.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
      fail("preparing", sql);
    }
    struct finalizer {
      sqlite3_stmt* s;
      ~finalizer() { sqlite3_finalize(s); }
    } finalize{stmt};
    for (std::size_t i = 0; i < params.size(); ++i) {
      char name[24];
      // SQLite numbers "$1" by where it first appears, not by its digits: in "SET identity = $2
      // ... WHERE hash = $1", $2 has index 1. Hence the lookup by name.
      std::snprintf(name, sizeof name, "$%zu", i + 1);
      const int at = sqlite3_bind_parameter_index(stmt, name);
      if (at == 0) continue;
      const int rc = std::holds_alternative<std::int64_t>(params[i])
                         ? sqlite3_bind_int64(stmt, at, std::get<std::int64_t>(params[i]))
                         : sqlite3_bind_text(stmt, at, std::get<std::string>(params[i]).data(),
                                             static_cast<int>(std::get<std::string>(params[i]).size()),
                                             SQLITE_TRANSIENT);
      if (rc != SQLITE_OK) fail("binding", sql);
    }
    std::vector<row> rows;
    for (;;) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail("running", sql);
      row r;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
          r.emplace_back();
        } else {
          // The text is asked for before its length: column_text may convert a number, and the
          // bytes are then those of the converted form (1230 gives "1230", 4 bytes).
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          r.emplace_back(std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(r));
    }
    return rows;
  }

  void run_script(std::string_view sql) override {
    const std::string text(sql);
    char* message = nullptr;
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string why = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw store_error("SQLite: " + why);
    }
  }

  // IMMEDIATE: the write lock is taken at the start, so that two writers
  // never both read and then wait on each other.
  void begin() override { run_script("BEGIN IMMEDIATE"); }
  void begin_schema() override { run_script("BEGIN IMMEDIATE"); }
  void commit() override { run_script("COMMIT"); }
  void rollback() override { run_script("ROLLBACK"); }

  own_check integrity_check() override {
    std::string all;
    // An intact file gives the single row "ok", which check_table compares with; several findings
    // are joined into one line.
    for (const row& r : query("PRAGMA integrity_check", {})) {
      if (!all.empty()) all += "; ";
      all += r.at(0).value_or("");
    }
    return {true, "SQLite's integrity_check", all};
  }

 private:
  [[noreturn]] void fail(const char* doing, std::string_view sql) {
    throw store_error(std::string("SQLite: ") + doing + " '" + std::string(sql.substr(0, 60)) +
                      "': " + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<connection> open_sqlite(const std::string& path) {
  return std::make_unique<sqlite_connection>(path);
}

}  // namespace scores
