// SPDX-License-Identifier: MIT
#include "platform/replay/replay_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "assets/sprite_catalogue.h"
#include "base/utf8_path.h"
#include "platform/common/fnv1a.h"
#include "platform/common/os.h"
#include "platform/replay/key_script.h"
#include "platform/version.h"

namespace replay {

namespace {

constexpr std::string_view kHeaderStart = "# Skylance replay";
constexpr std::string_view kEndStart = "# end";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The words are views into `text`, so they last only as long as its characters do. A carriage
// return counts as a blank, so lines ending in CR LF split the same way; a blank line gives no
// words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Capital hex digits are refused: data_digest prints small ones, and same_data_files compares the
// two digests as plain strings.
bool is_digest(std::string_view word) {
  if (word.size() != 16) return false;
  for (char ch : word) {
    if (!((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'))) return false;
  }
  return true;
}

// "version V data D seed S [scores A B ...]" after the header's opening words.
bool parse_header(std::string_view line, header& head, std::string& why) {
  const std::vector<std::string_view> w = words_of(line.substr(kHeaderStart.size()));
  std::uint64_t number = 0;
  // Names and values alternate, so the values stand at w[1], w[3] and w[5]. Six words make a whole
  // header without scores; the size is tested first because the other tests index into the list.
  if (w.size() < 6 || w[0] != "version" || w[2] != "data" || w[4] != "seed") {
    why = "a damaged header (expected '# Skylance replay version V data D seed S [scores ...]')";
    return false;
  }
  head.version = w[1];
  if (!is_digest(w[3])) {
    why = "a damaged header (the data digest is not 16 hex digits)";
    return false;
  }
  head.data = w[3];
  if (!parse_unsigned(w[5], 0xFFFFFFFFu, number)) {
    why = "a damaged header (the seed is not a number from 0 to 4294967295)";
    return false;
  }
  head.seed = static_cast<std::uint32_t>(number);
  head.scores.reset();
  if (w.size() == 6) return true;
  if (w[6] != "scores") {
    why = "a damaged header (expected 'scores' after the seed)";
    return false;
  }
  // The list is made before any number is read, so "scores" with nothing after it gives an empty
  // list, which differs from no list at all (a run still being recorded).
  head.scores.emplace();
  for (std::size_t i = 7; i < w.size(); ++i) {
    if (!parse_unsigned(w[i], 0xFFFFFFFFu, number)) {
      why = "a damaged header (a score is not a number)";
      return false;
    }
    head.scores->push_back(static_cast<std::uint32_t>(number));
  }
  return true;
}

// "# end N" or "# end N quit".
bool parse_end(std::string_view line, run_end& end) {
  const std::vector<std::string_view> w = words_of(line.substr(kEndStart.size()));
  std::uint64_t number = 0;
  // The limit on N also keeps the `+ 1` in presentations_to_play from overflowing. `end` is filled
  // in only once the whole line has passed.
  if (w.empty() || w.size() > 2 || !parse_unsigned(w[0], kMostPresentations, number)) return false;
  if (w.size() == 2 && w[1] != "quit") return false;
  end.presentations = number;
  end.quit = w.size() == 2;
  return true;
}

const char* key_comment(std::uint8_t byte) {
  // The buffer is reused by the next call on the same thread, so a caller must use the text before
  // asking for another; event_line prints it at once.
  static thread_local char text[24];
  // A key's release is its code with the break bit set: 0x9c gives code 0x1c, found in the table
  // as enter, and since byte and code differ the comment says "up".
  const std::uint8_t code = byte & kBreakBit ? byte - kBreakBit : byte;
  if (byte == kExtendedPrefix) return "";
  for (const key_name& k : kKeyNames) {
    if (k.code == code) {
      std::snprintf(text, sizeof text, "  # %s %s", k.name, byte == code ? "down" : "up");
      return text;
    }
  }
  return "";
}

}  // namespace

std::string header_line(const header& head) {
  std::string line = std::string(kHeaderStart) + " version " + head.version + " data " + head.data +
                     " seed " + std::to_string(head.seed);
  // An empty list still writes the word "scores", so that parse_header gives back an empty list
  // and not a missing one.
  if (head.scores) {
    line += " scores";
    for (std::uint32_t s : *head.scores) line.append(" ").append(std::to_string(s));
  }
  return line + "\n";
}

std::string event_line(const KeyEvent& event) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(event.at));
  std::string line = text;
  // A wait of 0 is left out: presentation 57 with wait 2 is written "57.2", with wait 0 just "57".
  if (event.wait != 0) line.append(".").append(std::to_string(event.wait));
  std::snprintf(text, sizeof text, " 0x%02x%s\n", event.byte, key_comment(event.byte));
  return line + text;
}

std::string end_line(const run_end& end) {
  return std::string(kEndStart) + " " + std::to_string(end.presentations) + (end.quit ? " quit" : "") + "\n";
}

std::string read_header_line(std::istream& in) {
  std::string line;
  char chunk[4096];
  while (line.size() < kMaxHeaderBytes && in) {
    in.read(chunk, sizeof chunk);
    const std::size_t from = line.size();
    line.append(chunk, static_cast<std::size_t>(in.gcount()));
    // A file that does not open as a replay (after a byte-order mark, as
    // the reader takes) is given up at its first bytes.
    std::string_view opening = line;
    if (opening.starts_with(kByteOrderMark)) opening.remove_prefix(kByteOrderMark.size());
    if (!kByteOrderMark.starts_with(opening) && !opening.starts_with(kHeaderStart) &&
        !kHeaderStart.starts_with(opening))
      return {};
    const std::size_t end = line.find('\n', from);
    if (end != std::string::npos) return end < kMaxHeaderBytes ? line.substr(0, end + 1) : std::string();
  }
  return {};
}

bool read_replay(const std::string& path, std::string& text, std::string& error) {
  return read_key_script(path, text, error, kMaxReplayBytes);
}

bool parse_replay(std::string_view text, replay& out, replay_error& error) {
  out = replay{};
  auto fail = [&](int line, std::string message) {
    error = {line, std::move(message)};
    return false;
  };
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());  // as key scripts take
  if (text.empty()) return fail(1, "an empty file, not a replay");
  // The writer ends every line: a last line without its newline was cut
  // short by a crash and is left out.
  if (text.back() != '\n') {
    const std::size_t last = text.rfind('\n');
    text = last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
    out.cut_mid_line = true;
  }
  std::size_t pos = 0;
  int line_number = 0;
  std::vector<KeyEvent> line_events;
  KeyEvent last{};  // the position of the last key byte's line
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (line_number == 1) {
      if (!line.starts_with(kHeaderStart)) {
        return fail(1, "not a Skylance replay (it does not open with '# Skylance replay')");
      }
      std::string why;
      if (!parse_header(line, out.head, why)) return fail(1, why);
      continue;
    }
    if (out.end) {
      if (words_of(line).empty()) continue;
      return fail(line_number, "a line after the end line");
    }
    if (line.starts_with(kEndStart)) {
      run_end e;
      if (!parse_end(line, e))
        return fail(line_number, "a damaged end line (expected '# end N' or '# end N quit', N at most " +
                                     std::to_string(kMostPresentations) + ")");
      // No run hands the game a byte after it has ended.
      if (!out.events.empty() && last.at > e.presentations) {
        return fail(line_number, "the end line's " + std::to_string(e.presentations) +
                                     " presentations come before the key byte at presentation " +
                                     std::to_string(last.at) + " above");
      }
      out.end = e;
      continue;
    }
    // A key script's line: one byte (or a key's bytes) at its position.
    key_script_error script_error;
    if (!parse_key_script(line, line_events, script_error)) {
      return fail(line_number, script_error.message);
    }
    for (const KeyEvent& e : line_events) {
      if (e.at > kMostPresentations) {
        return fail(line_number, "a key byte at presentation " + std::to_string(e.at) +
                                     ", beyond any run (at most " + std::to_string(kMostPresentations) + ")");
      }
    }
    // The writer puts the bytes down in the order they came: a position
    // before the one above is damage, not a byte to sort in.
    if (!line_events.empty()) {
      const KeyEvent& e = line_events.front();
      if (e.at < last.at || (e.at == last.at && e.wait < last.wait)) {
        return fail(line_number, "a position before the one of the key byte above");
      }
      last = e;
    }
    out.events.insert(out.events.end(), line_events.begin(), line_events.end());
  }
  if (line_number == 0) return fail(1, "cut short inside its header");
  out.lines = line_number;
  return true;
}

std::uint64_t presentations_to_play(const replay& r) {
  // "# end 5410 quit" gives 5410, "# end 5410" gives 5411. Without an end line, a last key byte at
  // 57 gives 58, and a replay with no bytes gives 1.
  if (r.end) return r.end->quit ? r.end->presentations : r.end->presentations + 1;
  std::uint64_t last = 0;
  for (const KeyEvent& e : r.events) last = std::max(last, e.at);
  return last + 1;
}

std::vector<std::string> data_file_names() {
  return {skylance::data_files.begin(), skylance::data_files.end()};
}

std::string data_digest(const std::string& folder) {
  std::uint64_t hash = platform::kFnv1aStart;
  auto mix = [&](unsigned char byte) { hash = platform::fnv1a64(&byte, 1, hash); };
  for (const std::string& name : data_file_names()) {
    for (char ch : name) mix(static_cast<unsigned char>(ch));
    // The zero byte marks where the name stops, so that characters moved between a name and the
    // contents after it change what is hashed.
    mix(0);
    // Only a regular file is read: a FIFO in its place would block the open,
    // and the game refuses such a file anyway. (No iostreams: the web page
    // computes the same digest without their weight.)
    const std::string path = folder + "/" + name;
    std::error_code ec;
    // A missing file still leaves its name in the hash. Passing `ec` makes a failed lookup count
    // as no regular file instead of throwing.
    if (!std::filesystem::is_regular_file(skylance::utf8_path(path), ec)) continue;
    std::string bytes;
    std::string error;
    bool too_large = false;
    std::uint64_t size = 0;
    platform::os::read_regular_file(path, UINT64_MAX, bytes, error, too_large, size);
    // The hash so far is the start value for these bytes, so the order of the files matters as
    // well as their contents.
    hash = platform::fnv1a64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    mix(0);
  }
  // Sixteen digits and the closing zero; leading zeros are printed, as is_digest wants the full
  // width.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool same_data_files(const header& head, const std::string& here, const std::string& name, const char* verb,
                     std::string& message) {
  if (here == head.data) return true;
  message = name + " was recorded by Skylance " + ::replay::quoted(head.version) +
            " with other data files (digest " + head.data + ", the data here " + here + "): it would not " +
            verb + " that run";
  return false;
}

const char* program_version() { return platform::kVersion; }

}  // namespace replay
