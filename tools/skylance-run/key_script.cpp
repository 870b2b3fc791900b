/*
 * Turns the text of a key script into a list of timed keyboard bytes. Each line loses its comment,
 * is split into words and checked; its key is looked up by name or scan code and written out as
 * the bytes of a press, a release or both. Parsing stops at the first bad line, and the error
 * carries that line's number.
 */
#include "tools/skylance-run/key_script.h"

#include <cctype>

namespace skylance_run {

namespace {

// The words are views into text, not copies, so text must outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A presentation number: decimal digits only, at most 2^62 so that N + 1
// of a tap stays well inside the range.
bool parse_count(std::string_view word, std::uint64_t& value) {
  // Eighteen digits reach at most 10^18 - 1, so the loop below cannot overflow value.
  if (word.empty() || word.size() > 18) return false;
  value = 0;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return true;
}

}  // namespace

// Tries the names first, ignoring the case of word, then 0x with one or two hex digits: "0x1C"
// gives 1 * 16 + 12 = 28. On failure key is left untouched.
bool parse_key(std::string_view word, key_name& key) {
  for (const key_name& k : kKeyNames) {
    const std::string_view name = k.name;
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(word[i])) != name[i]) same = false;
    }
    if (same) {
      key = k;
      return true;
    }
  }
  if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
    return false;
  unsigned value = 0;
  for (std::size_t i = 2; i < word.size(); ++i) {
    const auto ch = static_cast<unsigned char>(word[i]);
    if (!std::isxdigit(ch)) return false;
    value = value * 16 + static_cast<unsigned>(std::isdigit(ch) ? ch - '0' : std::tolower(ch) - 'a' + 10);
  }
  if (value >= kBreakBit) return false;
  // A key given by number is never extended, so it goes out without the prefix byte.
  key = {"", static_cast<std::uint8_t>(value), false};
  return true;
}

void append_key_bytes(const key_name& key, bool release, std::uint64_t at,
                      std::vector<platform::headless::KeyEvent>& out) {
  // The prefix shares the presentation number of the code and must come right before it.
  if (key.extended) out.push_back({at, kExtendedPrefix});
  out.push_back({at, static_cast<std::uint8_t>(release ? key.code | kBreakBit : key.code)});
}

bool parse_key_script(std::string_view text, std::vector<platform::headless::KeyEvent>& events,
                      key_script_error& error) {
  events.clear();
  int line_number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines count too, so errors give the line as an editor shows it.
    ++line_number;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    // Returns false so that a caller can report and leave in one statement; events of earlier
    // lines stay in the list.
    auto fail = [&](std::string message) {
      error = {line_number, std::move(message)};
      return false;
    };
    if (words.size() != 3) return fail("expected 'N down|up|tap KEY'");
    std::uint64_t at = 0;
    if (!parse_count(words[0], at)) {
      return fail("bad presentation number '" + std::string(words[0]) + "'");
    }
    key_name key{};
    if (!parse_key(words[2], key)) {
      return fail("unknown key '" + std::string(words[2]) +
                  "' (enter escape space up down left right s n, or a scan code 0x00..0x7f)");
    }
    if (words[1] == "down") {
      append_key_bytes(key, false, at, events);
    } else if (words[1] == "up") {
      append_key_bytes(key, true, at, events);
    } else if (words[1] == "tap") {
      append_key_bytes(key, false, at, events);
      // "5 tap s" presses at presentation 5 and releases at 6.
      append_key_bytes(key, true, at + 1, events);
    } else {
      return fail("unknown event '" + std::string(words[1]) + "' (down, up or tap)");
    }
  }
  return true;
}

}  // namespace skylance_run
