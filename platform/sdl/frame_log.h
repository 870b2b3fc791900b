// SPDX-License-Identifier: MIT
// The frame log for measurements (tools/measure-window/measure): with
// SKYLANCE_FRAME_LOG=FILE, one line per presentation is appended to FILE.
#pragma once

#include <cstdint>

namespace platform::frame_log {

// True where the environment asks for the log.
bool wanted();

// The game waited `asked_us` (a sound cue) and that took `took_us`.
void waited(std::int64_t asked_us, std::int64_t took_us);

// A frame was put on the screen; the wait before its update woke `late_us`
// after its deadline, and the frame was on the screen `made_us` after the
// keyboard was served at the end of that wait (the game's update with its
// cues, then the drawing; 0 for the first frame).
void presented(std::int64_t late_us, std::int64_t made_us);

// Writes out what is kept and closes the file (a later presentation opens
// it again).
void close();

}  // namespace platform::frame_log
