// SPDX-License-Identifier: MIT
// When a presentation is shown and how long a frame lasts: the game's
// clock (platform/common/frame_pacer.h) inside the display's refreshes.
// Each frame has a deadline on performance.now(): its start plus 1/30 s, or
// plus its sound cues' waits where they are longer. After a frame is shown,
// the page waits for the display refresh nearest that deadline
// (requestAnimationFrame), during which its key events come in; the game
// then makes its next frame inside that refresh's callback, and it goes on
// the canvas in that same refresh, so a key reaches the picture in about
// the time it waited for the refresh. A cue's wait is counted on the
// frame's clock and blocks nothing, so no cue makes a frame miss its
// refresh. The frame starts at its deadline, not at the refresh's time:
// 30.0 frames a second at any refresh rate (a 60 Hz display shows every
// frame for two refreshes). While the tab is hidden the browser runs no
// refreshes and the game stands still.
//
// At the test pace (fast=1) nothing waits: each picture is drawn at once,
// as fast as the page goes.
#pragma once

namespace platform::web::pacing {

void set_test_pace(bool fast);

// Shows the screen's picture: in the refresh the frame was made in, else
// at the next one.
void show_frame();

// Waits until the next frame is due: the refresh nearest the deadline of
// the frame just shown.
void wait_for_next_frame();

// The game's wait of `ms` milliseconds, counted on the frame's clock.
void wait(int ms);

// The page's clock (performance.now()), in ms.
double now_ms();

}  // namespace platform::web::pacing
