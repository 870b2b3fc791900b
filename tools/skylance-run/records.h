// SPDX-License-Identifier: MIT
// Serial numbers of the game's object records, as the trace shows them and
// the checks look them up: a record gets the next number when the game
// allocates it and loses it when the game releases it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/objects.h"

namespace skylance_run {

// Forgets every number. Room for `room` live records is made up front, so
// that the table's memory stays the same during a run that never lists more.
void reset_record_ids(std::size_t room = 0);

// What the game's node watcher reports: a record made, a record released.
void record_made(const skylance::NODE* node);
void record_released(const skylance::NODE* node);

// The serial number of a live record (from 1, never reused in a run), or 0
// for a record that the game did not allocate or has released.
std::uint64_t record_id(const skylance::NODE* node);

}  // namespace skylance_run
