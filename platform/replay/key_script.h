// SPDX-License-Identifier: MIT
// Key scripts: one keyboard event a line, the text that skylance-run reads
// and that replays are written in.
//
//   # a comment runs to the end of the line
//   0 tap enter      Enter down at 0, up at 1
//   12 down right    the grey arrow: E0 4D
//   40 up right      E0 CD
//   50 down 0x2a     a scan code of its own (left Shift)
//   60 0xe1          one byte as the keyboard sends it (0x00..0xff)
//   61.2 down space  in the second sound cue's wait after 61 presentations
//
// An event numbered N is delivered once N presentations have been made;
// N.W in the W-th wait of the frame that follows (N.0 is N); events with the
// same position arrive in the order of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replay/key_event.h"

namespace replay {

struct key_name {
  const char* name;
  std::uint8_t code;  // set-1 make code
  bool extended;      // sent with the E0 prefix (the grey arrow keys)
};

inline constexpr key_name kKeyNames[] = {
    {"enter", 0x1C, false}, {"escape", 0x01, false}, {"space", 0x39, false},
    {"up", 0x48, true},     {"down", 0x50, true},    {"left", 0x4B, true},
    {"right", 0x4D, true},  {"s", 0x1F, false},      {"n", 0x31, false},
};

inline constexpr std::uint8_t kExtendedPrefix = 0xE0;
inline constexpr std::uint8_t kBreakBit = 0x80;

// A whole number written in decimal digits only, at most `max`.
bool parse_unsigned(std::string_view text, std::uint64_t max, std::uint64_t& value);

// A key of a script: one of the names above (in any case) or a make code
// written 0xNN (0x00 to 0x7F). False for anything else.
bool parse_key(std::string_view word, key_name& key);

// The bytes the keyboard sends when the key goes down (make) or up (break).
void append_key_bytes(const key_name& key, bool release, std::uint64_t at, std::vector<KeyEvent>& out,
                      std::uint32_t wait = 0);

// The largest key script read: far beyond what a person or a tool writes,
// small enough that a wrong file cannot fill the memory.
inline constexpr std::uint64_t kMaxKeyScriptBytes = std::uint64_t{64} << 20;

// Reads the key script at `path`, which must be a regular file (or a link
// to one) of at most `limit` bytes; a FIFO, a device or a folder is
// refused without waiting on it or reading it. On a fault: false, with what
// is wrong in `error` (without the path).
bool read_key_script(const std::string& path, std::string& text, std::string& error,
                     std::uint64_t limit = kMaxKeyScriptBytes);

struct key_script_error {
  int line = 0;  // from 1
  std::string message;
};

// A word given by the user (of a key script, or a setting), or a text taken
// from a file, as a message shows it, between quotes: at most a couple of dozen bytes of it, each
// byte outside printable ASCII (a NUL, a terminal's control codes) written
// \xNN, and the length of a longer word: "'12345...' (60000 bytes)".
std::string quoted(std::string_view word);

// Turns the text of a key script into keyboard bytes, in file order (the
// platform delivers them sorted by number, keeping that order within one
// number). Event words and key names may be written in any case, and a
// UTF-8 byte-order mark may open the text. On a fault: false, with the line
// and what is wrong in `error`; a word quoted there is cut short and shows
// anything but printable ASCII as \xNN.
bool parse_key_script(std::string_view text, std::vector<KeyEvent>& events, key_script_error& error);

}  // namespace replay
