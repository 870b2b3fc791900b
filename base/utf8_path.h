// SPDX-License-Identifier: MIT
// Paths held as UTF-8 text, as the program keeps them everywhere, and the
// filesystem paths that open them. On Windows a path made from plain char
// text would be read in the system's ANSI code page (and lose every
// character outside it); from UTF-8 it keeps them all, and the standard
// library opens it through the wide API. Elsewhere both are the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace skylance {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace skylance
