// SPDX-License-Identifier: MIT
// The game's arithmetic is 16-bit signed: a sum or product formed in int is
// brought back to 16 bits, wrapping as it would there.
#pragma once

#include <cstdint>

namespace skylance {

inline std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

}  // namespace skylance
