// SPDX-License-Identifier: MIT
// Presentations written out as PNG pictures.
#pragma once

#include <cstdint>
#include <string>

namespace skylance_run {

// Whether this build writes PNGs (one without libpng does not).
bool can_write_png();

// Writes the 320x200 screen as an 8-bit indexed PNG whose palette is the
// display's (768 bytes of 6-bit components, each widened to 8 bits as
// (v << 2) | (v >> 4)). On a fault: false, with what went wrong in `error`.
bool write_indexed_png(const std::string& path, const std::uint8_t* screen, const std::uint8_t* palette,
                       std::string& error);

// "DIR/NNNNNN.png" for presentation number n (six digits, more if needed).
std::string dump_path(const std::string& dir, std::uint64_t n);

}  // namespace skylance_run
