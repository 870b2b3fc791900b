// SPDX-License-Identifier: MIT
// The speaker's loudness, set in the window with minus and equals (or the
// keyboard's volume keys) in steps of 10 from 0 to 100, kept in the
// settings, and shown over the picture for a moment after each step.
#pragma once

namespace platform::volume {

// One step up (+1) or down (-1).
void step(int direction);

// The loudness to show over the picture now, or -1 when nothing is shown.
int shown_now();

}  // namespace platform::volume
