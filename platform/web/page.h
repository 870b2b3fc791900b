// SPDX-License-Identifier: MIT
// The calls into the page's own side (page/skylance-page.js), which owns
// the canvas and the browser's events. The calls the other way, from the
// page into the module, are in exports.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::web::page {

// The canvas's size in device pixels.
int canvas_width();
int canvas_height();

// Draws the w x h RGBA pixels at (x, y) when `pixels` is not null: in the
// display refresh the frame was made in (the one wait_for_refresh ended
// in, while its callback lasts), else at the next one. Returns the time of
// that refresh (performance.now() time).
double present(const void* pixels, int x, int y, int w, int h);

// Waits for the display refresh nearest to `deadline_ms`, the page's
// events handled meanwhile, and returns its time; the game's next frame is
// then made inside that refresh.
double wait_for_refresh(double deadline_ms);

// Whether the page enlarges the picture itself (WebGL): it is then handed
// the picture as RGBA of the size given by picture_size (the 320x200 frame,
// or the picture at its shown size where marks are drawn over it), and
// (x, y, w, h) is where it goes. Through the 2D canvas the picture is at its
// shown size, or at the frame's width where the page widens it a whole
// number of times (picture_size says which).
bool gpu_picture();
void picture_size(int w, int h);

// The same at once, without waiting (the test pace).
double draw_now(const void* pixels, int x, int y, int w, int h);

enum class message_kind { farewell = 0, fault = 1, bad_setting = 2, holding = 3 };
void message(const std::string& text, message_kind kind);

// The page's setting `name` (from its address or the test hook), if given.
std::optional<std::string> option(const char* name);

// Polls the gamepads; the page hands their state back through web_gamepad.
void poll_gamepads();

void program_ended(int status);

// The best score of the runs the page keeps that were played with data
// files of digest `digest` (page/best-runs.js; 0 for none). The page learns
// the game's frame rate with it, for the lengths of the runs it lists.
std::uint32_t kept_best(const std::string& digest);

// Keeps a run in the page's storage: its replay `text` (whole, or so far),
// the best of its games, its presentations.
void keep_run(const std::string& text, const std::string& digest, std::uint32_t best,
              std::uint64_t presentations, bool complete);

}  // namespace platform::web::page
