// SPDX-License-Identifier: MIT
// Text from outside (a folder's name, a file's name) as a message or a
// listing shows it: a control character (a terminal's escape codes, a line
// end) as \xNN, the rest as it is, UTF-8 and Windows' backslashes included.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace skylance {

inline std::string shown_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte != 0x7F) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace skylance
