// The program from start to end: title, play and game over, game after game.
#pragma once

namespace skylance {

// Runs the whole program on the linked platform and returns its exit
// status: 0 at a normal end (or a quit request), 1 for a bad data file,
// 255 when memory runs out.
int run_program();

}  // namespace skylance
