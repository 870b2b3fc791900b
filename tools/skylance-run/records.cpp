// SPDX-License-Identifier: MIT
#include "tools/skylance-run/records.h"

#include <unordered_map>

namespace skylance_run {

namespace {

// Keeps one table for the whole process from record address to serial number; last_id only grows
// between resets, so a reused address gets a new number.
struct record_table {
  std::unordered_map<const skylance::NODE*, std::uint64_t> ids;
  std::uint64_t last_id = 0;
};

record_table& table() {
  static record_table t;
  return t;
}

}  // namespace

void reset_record_ids(std::size_t room) {
  table() = record_table{};
  table().ids.reserve(room);
}

void record_made(const skylance::NODE* node) { table().ids[node] = ++table().last_id; }

void record_released(const skylance::NODE* node) { table().ids.erase(node); }

std::uint64_t record_id(const skylance::NODE* node) {
  // find, unlike [], adds no entry for an unknown record.
  const auto it = table().ids.find(node);
  return it == table().ids.end() ? 0 : it->second;
}

}  // namespace skylance_run
