// What the web machine offers beyond platform.h, for its own main.
#pragma once

#include <cstdint>

namespace platform::web {

// A key byte as the game's handler received it, with the number of
// presentations made before it: the page's keys as a key script.
struct KeyLogEntry {
  std::uint64_t presentations;
  std::uint32_t byte;
};

// Reads the page's settings (seed, key script, test pace, held
// presentation, sound recording). False, with a message in the page, for
// a setting that cannot be used.
bool configure(std::uint32_t* seed, bool* seed_given);

}  // namespace platform::web
