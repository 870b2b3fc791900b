// SPDX-License-Identifier: MIT
// The 64-bit FNV-1a hash by which traces, frame logs, replays and the web
// page name a frame (its 64000 bytes) or the game's data files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr std::uint64_t kFnv1aStart = 0xcbf29ce484222325ull;

// Hashes the bytes on from hash (a running hash goes on where it stopped).
inline std::uint64_t fnv1a64(const void* bytes, std::size_t size, std::uint64_t hash = kFnv1aStart) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace platform
