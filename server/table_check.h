// SPDX-License-Identifier: MIT
// skylance-scores --check: the database's own check where it has one, then
// every entry played again by the bounded pool of replay workers, the
// scores it reaches held against the stored ones.
#pragma once

#include <cstdio>
#include <string>

#include "server/store.h"
#include "server/verifier.h"

namespace scores {

// What is wrong with one stored entry (its file, its hash and address, its
// replay, its scores, its identity), one line; empty when nothing is.
std::string entry_problem(const stored_replay& entry, verifier& verify);

// Checks `table`, saying each finding on `out`; 0 when everything holds,
// 1 when anything differs or the database's own check fails. A database
// check that cannot be run here is said and skipped.
int check_table(store& table, verifier& verify, const std::string& name, std::FILE* out);

}  // namespace scores
