// SPDX-License-Identifier: MIT
// make_assets: the program's icon, from assets/art/icon/.
#pragma once

#include <filesystem>

namespace art {

// Writes the icon as a desktop's icon theme wants it and as the window shows it:
//   DIR/hicolor/NxN/apps/skylance.png   for N = 16, 32, 48, 64, 128, 256 (RGBA, whole-pixel scaled)
//   DIR/hicolor/scalable/apps/skylance.svg
//   DIR/window_icon_pixels.h            the 64 x 64 picture as RGBA bytes, for the window build
// Reads every PNG back and checks it against its source; throws art_error on any fault.
void write_icons(const std::filesystem::path& art_dir, const std::filesystem::path& out_dir);

}  // namespace art
