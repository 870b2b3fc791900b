// SPDX-License-Identifier: MIT
// The window: the 320x200 frame shown at 4:3, letterboxed in black, sharp
// at every size (platform/common/letterbox.h, sharp_scaler.h). The
// processor enlarges the frame to the shown size and the renderer only
// copies it; an unchanged frame is not drawn again. F11 and Alt+Enter switch
// between the window and the whole screen.
#pragma once

#include <cstdint>

namespace platform::display {

// Opens the window (SDL's video service with it). False, with one line on
// the standard error, where there is no display or no window can be made.
bool open();
void close();

// The window opens on the whole screen (or in a window), whatever the
// settings say.
void start_fullscreen(bool on);

// The window opens at `scale` times 320x240 (1..8), whatever the settings
// say.
void start_scale(int scale);

// Ctrl+plus (+1), Ctrl+minus (-1): the window steps to the next size preset
// (a whole multiple of 320x240, up to the largest that fits its screen).
// Nothing in fullscreen.
void step_scale(int step);

// True when the last open() failed: no display, or one that refused the
// window (the game then ends at once).
bool failed_to_open();

// Takes effect at the next draw: 768 6-bit components.
void set_palette(const std::uint8_t rgb[768]);

// Draws the frame (320x200 palette indices) into the window, to be shown by
// show(). False when there is nothing new to show.
bool draw(const std::uint8_t* frame);
void show();

// Shows the last frame drawn, dimmed, with a "paused" mark over it (the
// game is held). Draws only when the window needs it.
void show_paused();

// F11, Alt+Enter: switches at the next draw.
void toggle_fullscreen();

// The window needs a fresh picture (exposed, resized, ...).
void needs_redraw();
// The renderer lost its textures (made again at the next draw).
void textures_lost();

// True once the window was destroyed from outside.
bool window_gone();

}  // namespace platform::display
