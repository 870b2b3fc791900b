// SPDX-License-Identifier: MIT
// The program from start to end: title, play and game over, game after game.
#pragma once

namespace skylance {

// Runs the whole program on the linked platform and returns its exit
// status: 0 at a normal end (or a quit request), 1 for a bad data file,
// 255 when memory runs out.
int run_program();

// What every game sets up before its title: the strip buffers, the game's
// state (2 spare lives, no boss, no shots in flight, no points) and the work
// and backdrop pages. page_off() releases what it made. Tests and
// benchmarks that play frames outside the flow start the same way.
void game_start();

}  // namespace skylance
