// SPDX-License-Identifier: MIT
#include "server/address_limits.h"

#include <algorithm>
#include <chrono>

namespace scores {

namespace {
constexpr std::int64_t kWindowMs = 60000;
}

std::int64_t unix_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool every_so_often::due(std::int64_t now_ms) {
  std::int64_t last = last_ms_.load();
  return now_ms - last >= every_ms_ && last_ms_.compare_exchange_strong(last, now_ms);
}

address_limits::address_limits(store& table, std::string kind, int per_minute)
    : table_(table),
      kind_(std::move(kind)),
      spacing_ms_(std::max<std::int64_t>(1, kWindowMs / std::max(per_minute, 1))) {}

limit_answer address_limits::take_here(const std::string& address, std::int64_t now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ready_at_.size() > 10000) {
    for (auto it = ready_at_.begin(); it != ready_at_.end();)
      it = it->second < now_ms ? ready_at_.erase(it) : std::next(it);
  }
  std::int64_t& ready = ready_at_[address];
  const std::int64_t moved = std::max(ready, now_ms) + spacing_ms_;
  if (moved > now_ms + kWindowMs) return {false, ready};
  ready = moved;
  return {true, ready};
}

bool address_limits::take(const std::string& address, int& retry_after) {
  const std::int64_t now = unix_now_ms();
  limit_answer a;
  if (table_.shared()) {
    // The places of addresses that have been quiet a while are forgotten,
    // a bounded batch at a time on the side of a request.
    if (sweep_.due(now) && table_.forget_limits(now)) sweep_.again();
    a = table_.take_limit(kind_, address, now, spacing_ms_, kWindowMs);
  } else {
    a = take_here(address, now);
  }
  if (a.taken) return true;
  // Taken again once the place, moved on, fits within the minute.
  const std::int64_t wait_ms = a.ready_at + spacing_ms_ - kWindowMs - now;
  retry_after = static_cast<int>(std::max<std::int64_t>(1, (wait_ms + 999) / 1000));
  return false;
}

}  // namespace scores
