// SPDX-License-Identifier: MIT
#include "platform/replay/key_script.h"

#include <cctype>
#include <cstdio>

#include "platform/common/os.h"

namespace replay {

namespace {

// The words of a line, up to one more than an event has: a line of many
// words is wrong whatever they are.
std::vector<std::string_view> split_words(std::string_view text) {
  constexpr std::size_t kMostWords = 4;
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size() && words.size() < kMostWords) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Spaces at the end of a line leave i at start, and no empty word is added. The words are
    // views into the text, which must outlive them.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A presentation number: decimal digits only, at most 2^62 so that N + 1
// of a tap stays well inside the range.
bool parse_count(std::string_view word, std::uint64_t& value) {
  // 18 digits stay below 10^18, so the sum cannot overflow and needs no check per digit. Leading
  // zeros count towards the 18.
  if (word.empty() || word.size() > 18) return false;
  value = 0;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return true;
}

// Where an event arrives: N (once N presentations have been made) or N.W
// (in the W-th wait after them).
bool parse_position(std::string_view word, std::uint64_t& at, std::uint32_t& wait) {
  wait = 0;
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos) return parse_count(word, at);
  std::uint64_t w = 0;
  // "61.2" gives at 61 and wait 2. "61." and ".2" fail because parse_count refuses an empty word,
  // "1.2.3" because of the second dot. The wait is read in 64 bits and checked before it is
  // narrowed to 32.
  if (!parse_count(word.substr(0, dot), at) || !parse_count(word.substr(dot + 1), w) || w > 0xFFFFFFFFu)
    return false;
  wait = static_cast<std::uint32_t>(w);
  return true;
}

// A byte written 0xNN: one or two hex digits.
bool parse_hex_byte(std::string_view word, unsigned& value) {
  if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
    return false;
  value = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const auto ch = static_cast<unsigned char>(word[i]);
    if (!std::isxdigit(ch)) return false;
    // "0x4D": 4, then 4 * 16 + 13 = 77.
    value = value * 16 + static_cast<unsigned>(std::isdigit(ch) ? ch - '0' : std::tolower(ch) - 'a' + 10);
  }
  return true;
}

// Whether `word` is `name` (lower case) written in any case.
bool same_word(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != name[i]) return false;
  }
  return true;
}

}  // namespace

std::string quoted(std::string_view word) {
  constexpr std::size_t kShown = 24;
  std::string out = "'";
  // The limit counts bytes of the word, not characters written: 24 unprintable bytes become 96
  // characters.
  for (std::size_t i = 0; i < word.size() && i < kShown; ++i) {
    // Through unsigned char, a byte from 0x80 up prints as two hex digits instead of a
    // sign-extended negative number.
    const auto ch = static_cast<unsigned char>(word[i]);
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", ch);
      out += hex;
    }
  }
  if (word.size() > kShown) return out + "...' (" + std::to_string(word.size()) + " bytes)";
  return out + "'";
}

bool read_key_script(const std::string& path, std::string& text, std::string& error, std::uint64_t limit) {
  bool too_large = false;
  std::uint64_t size = 0;
  if (platform::os::read_regular_file(path, limit, text, error, too_large, size)) return true;
  // Only the too-large case is worded here; for other faults the error is left as
  // read_regular_file set it. A size of 0 is not shown.
  if (too_large) {
    error = "larger than " + std::to_string(limit >> 20) + " MiB";
    if (size > 0) error += " (" + std::to_string(size) + " bytes)";
  }
  return false;
}

bool parse_unsigned(std::string_view text, std::uint64_t max, std::uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    const auto digit = static_cast<std::uint64_t>(ch - '0');
    // Tested before multiplying, so that value cannot overflow first. With max 255, "255" passes
    // its last digit as 25 <= (255 - 5) / 10 = 25; "256" fails as 25 > (255 - 6) / 10 = 24.
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool parse_key(std::string_view word, key_name& key) {
  for (const key_name& k : kKeyNames) {
    if (same_word(word, k.name)) {
      key = k;
      return true;
    }
  }
  unsigned value = 0;
  // Codes with the top bit set are refused because append_key_bytes uses that bit to mark a
  // release: 0x2a is a key, 0xaa would be its release already.
  if (!parse_hex_byte(word, value) || value >= kBreakBit) return false;
  key = {"", static_cast<std::uint8_t>(value), false};
  return true;
}

void append_key_bytes(const key_name& key, bool release, std::uint64_t at, std::vector<KeyEvent>& out,
                      std::uint32_t wait) {
  // The prefix must come directly before its code. Both get the same position, and
  // sort_by_position is stable, so sorting keeps them in this order.
  if (key.extended) out.push_back({at, kExtendedPrefix, wait});
  out.push_back({at, static_cast<std::uint8_t>(release ? key.code | kBreakBit : key.code), wait});
}

bool parse_key_script(std::string_view text, std::vector<KeyEvent>& events, key_script_error& error) {
  events.clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // UTF-8 byte-order mark
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // On a last line without a newline this goes past the end of the text, which ends the loop.
    pos = end + 1;
    ++line_number;
    // Cut before the words are split, so a line with only a comment has no words and is skipped,
    // though it still counts in line_number. A carriage return before the newline is white space
    // to split_words and does no harm.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    // Returns false so that a caller can set the error and leave in one statement.
    auto fail = [&](std::string message) {
      error = {line_number, std::move(message)};
      return false;
    };
    if (words.size() != 2 && words.size() != 3) return fail("expected 'N down|up|tap KEY' or 'N 0xNN'");
    std::uint64_t at = 0;
    std::uint32_t wait = 0;
    if (!parse_position(words[0], at, wait)) {
      return fail("bad presentation number " + quoted(words[0]));
    }
    // This form takes the full range to 0xff, unlike parse_key, so a script can send a release or
    // a prefix byte by itself.
    if (words.size() == 2) {  // one byte as the keyboard sent it
      unsigned value = 0;
      const bool hex = words[1].starts_with("0x") || words[1].starts_with("0X");
      if (!hex) return fail("expected 'N down|up|tap KEY' or 'N 0xNN'");
      if (!parse_hex_byte(words[1], value)) return fail("bad byte " + quoted(words[1]) + " (0x00..0xff)");
      events.push_back({at, static_cast<std::uint8_t>(value), wait});
      continue;
    }
    key_name key{};
    if (!parse_key(words[2], key)) {
      return fail("unknown key " + quoted(words[2]) +
                  " (enter escape space up down left right s n, or a scan code 0x00..0x7f)");
    }
    if (same_word(words[1], "down")) {
      append_key_bytes(key, false, at, events, wait);
    } else if (same_word(words[1], "up")) {
      append_key_bytes(key, true, at, events, wait);
    } else if (same_word(words[1], "tap")) {
      append_key_bytes(key, false, at, events, wait);
      // The release leaves out the wait, which is then 0: "61.2 tap space" goes down in the second
      // wait after 61 presentations and up right after presentation 62.
      append_key_bytes(key, true, at + 1, events);
    } else {
      return fail("unknown event " + quoted(words[1]) + " (down, up or tap)");
    }
  }
  return true;
}

}  // namespace replay
