// SPDX-License-Identifier: MIT
// The page's runs kept in the browser's storage, as the window build keeps
// them in its replays folder (page/best-runs.js keeps them, by the same
// rule: the last 100 runs and every run that beat all before it): each run
// is handed to the page as it stands when one of its games ends, and whole
// when the program ends. The best of the kept runs played with these data
// files is drawn over the picture on the title and game-over screens, with
// the game's score and "NEW BEST", and "REPLAY" while one is watched
// (platform/replay/score_marks.h), in the marks' font of the window build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/letterbox.h"
#include "platform/replay/session.h"

namespace platform::web::best_runs {

// The run begins: `probe` follows the game, `watching` whether a replay is
// shown (then nothing is kept), `data` the digest of the data files (the
// kept runs that count were played with them). The kept best comes from the
// page.
void start(replay::session::probe_fn probe, bool watching, const std::string& data);

// After each presentation: a game that has just ended hands the run so far
// to the page.
void presented();

// The program has ended: the whole replay to the page.
void finished();

// The best of the kept runs changed in the page (a run deleted).
void set_kept_best(std::uint32_t best);

// Draws the marks of the game as it stands into the picture's `pixels`
// (RGBA, `size.w` x `size.h`, the picture alone).
void draw(std::uint32_t* pixels, const letterbox::Rect& size);

// Whether the game as it stands has marks to draw (a picture with them is
// drawn at its shown size, not enlarged by the page).
bool has_marks();

// The texts of the marks drawn last, one a line (for tests).
std::string drawn_marks();

}  // namespace platform::web::best_runs
