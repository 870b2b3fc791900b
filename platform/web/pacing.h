// SPDX-License-Identifier: MIT
// When a presentation is shown and how long a wait lasts. Frames go on
// absolute deadlines of performance.now(), 1/30 s apart: after a frame is
// shown, the wait for the display refresh nearest the next deadline
// (requestAnimationFrame), during which the page's key events come in;
// the game then makes its next frame inside that refresh's callback and it
// goes on the canvas in that same refresh, so a key reaches the picture in
// about the time it waited for the refresh. A 60 Hz display shows every
// frame for two refreshes. A frame whose sound cues let its refresh go by
// is shown at the next one; the game's blocking waits stay blocking, and
// Asyncify hands the browser its turn inside them. While the tab is hidden
// the browser runs no refreshes and the game stands still.
//
// At the test pace (fast=1) nothing waits: each picture is drawn at once,
// as fast as the page goes.
#pragma once

namespace platform::web::pacing {

void set_test_pace(bool fast);

// Shows the screen's picture: in the refresh the frame was made in, else
// at the next one.
void show_frame();

// Waits until the next frame is due: the refresh nearest its deadline.
void wait_for_next_frame();

// The game's wait of `ms` milliseconds.
void wait(int ms);

// The page's clock (performance.now()), in ms.
double now_ms();

}  // namespace platform::web::pacing
