// SPDX-License-Identifier: MIT
// The score marks over the window's picture (../replay/score_marks.h): the
// score line in the free space under the game-over texts, the best score
// above the title, "REPLAY" in the lower left corner while a replay is
// watched, and at the first start "F1: controls" under the title for a
// few seconds. In the font of the window's marks (mark_font.h), at the
// window's pixels, never into the frame.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/common/letterbox.h"
#include "platform/replay/session.h"

namespace platform::score_mark {

// From now on the marks follow the game through `probe`; `kept_best` is the
// best kept run's score, `watching` whether a replay is shown; `hint`,
// asked at the first picture, whether the title tells of F1 (the first
// start; null: never).
void start(replay::session::probe_fn probe, std::uint32_t kept_best, bool watching, bool (*hint)());

// Whether the next picture must be drawn even if the frame is the same
// (the hint counts its time, and is wiped when it has gone).
bool changing();

// Draws the marks of the game as it stands over the picture lying at `shown`.
void draw(SDL_Renderer* r, const letterbox::Rect& shown);

}  // namespace platform::score_mark
