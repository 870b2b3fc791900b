// SPDX-License-Identifier: MIT
// How many requests of a kind a client address may make a minute. Each
// address has a place in time: a request moves it on by a minute over the
// limit (from now, or from where it stands if that is later), and is taken
// while the place stays within a minute of now. So "6 a minute" lets 6 in
// at once, then one every 10 s; an address that waits is back at nothing.
//
// With one server (SQLite) the places are kept in the process. Servers that
// share a PostgreSQL table share the places too, in the database, so that a
// client spreading its requests over them is counted once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "server/store.h"

namespace scores {

// Unix milliseconds: the time every server on a table agrees on.
std::int64_t unix_now_ms();

// Lets one caller at a time through every `every_ms`, to do housekeeping on
// the side of a request; `again()` lets the next one through at once (the
// last batch was full).
class every_so_often {
 public:
  explicit every_so_often(std::int64_t every_ms) : every_ms_(every_ms) {}
  bool due(std::int64_t now_ms);
  void again() { last_ms_ = 0; }

 private:
  std::int64_t every_ms_;
  std::atomic<std::int64_t> last_ms_{0};
};

class address_limits {
 public:
  address_limits(store& table, std::string kind, int per_minute);
  // Counts one request from `address`; false (with the whole seconds to
  // wait before one is taken) when it is over the limit.
  bool take(const std::string& address, int& retry_after);

 private:
  limit_answer take_here(const std::string& address, std::int64_t now_ms);

  store& table_;
  std::string kind_;
  std::int64_t spacing_ms_;
  every_so_often sweep_{10000};
  std::mutex mutex_;
  std::map<std::string, std::int64_t> ready_at_;  // one server's places (SQLite)
};

}  // namespace scores
