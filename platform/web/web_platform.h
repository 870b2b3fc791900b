// SPDX-License-Identifier: MIT
// What the web machine offers beyond platform.h, for its own main and the
// page's exports.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::web {

// A test run stops at presentation `n` and keeps showing it (hold=N).
void hold_at(std::uint64_t n);

// The presentations made, and each one's FNV-1a hash of the screen (as
// `skylance-run --trace` writes it).
std::uint64_t presentations();
const std::vector<std::uint64_t>& frame_hashes();

// Whether a replay is being watched (the keyboard only ends it).
bool watching();
void quit_asked();

}  // namespace platform::web
