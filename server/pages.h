// SPDX-License-Identifier: MIT
// The score table as a page, and the small texts the server shows: names
// checked and escaped, dates and lengths written out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/store.h"

namespace scores {

// A player's name: 1 to 16 printable ASCII characters, no space at either
// end. Empty when it is one; else why not.
std::string name_problem(std::string_view name);

// Text made safe inside HTML elements and attribute values.
std::string html_escaped(std::string_view text);

// "2026-12-20 19:40" (UTC; "?" for a time past any calendar) and "4:07"
// (presentations at 30 a second).
std::string date_text(std::int64_t unix_seconds);
std::string length_text(std::int64_t presentations);

// The page at /scores: rank, name, score, date, length and a link that
// opens the run in the game's page.
std::string score_page(const std::vector<ranked_entry>& entries, std::int64_t total, bool issued_seeds);

}  // namespace scores
