// SPDX-License-Identifier: MIT
// The controls page (F1): the game's keys as the player bound them and the
// window's own, laid out in the marks' font (mark_font.h) so that the whole
// page fits the picture whatever its size and however many keys are bound.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/common/key_bindings.h"
#include "platform/common/letterbox.h"

namespace platform::controls_page {

// The page's lines: each key's names (in the font's small letters) in a
// first column, wrapped after `key_width` characters at a name's end, and
// what the key does beside its first line.
std::vector<std::string> lines(const bindings::Bound& bound, std::size_t key_width);

struct layout {
  int cell = 1;                    // window pixels per cell of a letter
  std::vector<std::string> lines;  // drawn left-aligned, one under another
  letterbox::Rect box;             // the black box around them, within the picture where it can be
  int x = 0;                       // the first line's top-left letter cell
  int y = 0;
};

// The page for the picture at `shown`: at the marks' own size where it
// fits, else at the largest cell at which it does (the key names wrapped
// to the width there is; at the smallest cell the blank lines left out).
layout fit(const bindings::Bound& bound, const letterbox::Rect& shown);

}  // namespace platform::controls_page
