// When a presentation is shown and how long a wait lasts. Presentations
// go on absolute deadlines of performance.now(), 1/30 s apart, each shown
// at the display refresh nearest its deadline (requestAnimationFrame): a
// 60 Hz display shows every frame for two refreshes. Waits inside a frame
// count against its 33.3 ms; the game's blocking waits stay blocking, and
// Asyncify hands the browser its turn inside them. While the tab is hidden
// the browser runs no refreshes and the game stands still.
//
// At the test pace (fast=1) nothing waits: each picture is drawn at once,
// as fast as the page goes.
#pragma once

namespace platform::web::pacing {

void set_test_pace(bool fast);

// Shows the screen's picture at its time.
void show_frame();

// The game's wait of `ms` milliseconds.
void wait(int ms);

// The page's clock (performance.now()), in ms.
double now_ms();

}  // namespace platform::web::pacing
