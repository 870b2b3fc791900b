// SPDX-License-Identifier: MIT
// The page's settings for tests (address parameters, or
// window.skylanceSettings before the page loads): seed=N, keys=SCRIPT
// (skylance-run's format, in place of the keyboard), replay=TEXT with its
// replayName (watched instead of played), fast=1 (the test pace), hold=N
// (stop at presentation N and keep showing it), record=1 (the speaker
// rendered on the game's clock into a recording).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::web::options {

// Reads the settings and hands each to the part of the machine it sets;
// the seed (given, or a replay's) comes back. A replay is checked against
// the data files of digest `data`. False, with a message in the page, for a
// setting that cannot be used.
bool read(const std::string& data, std::optional<std::uint32_t>& seed);

}  // namespace platform::web::options
