// SPDX-License-Identifier: MIT
#include "platform/common/settings_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <string_view>

#include "platform/common/pad_keys.h"

namespace platform::settings {
namespace {

// Turns settings text into a Settings and back, keeping no state between calls. parse walks the
// lines from top to bottom and offers each to bind, for the key and pad names, and then to apply
// for the rest. Writing rests on value_of, where a setting becomes text: format prints its
// results, and update compares those of the old and new settings to find the lines to change.
// Problems are plain strings that begin with their line number, which report cuts out again to
// count lines.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A carriage return is dropped only at the end, so CRLF text reads like LF text. The result is a
// view into the caller's characters and must not outlive them.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// At most a few dozen characters of a line, printable, for a message.
std::string quoted(std::string_view s) {
  std::string q;
  // Works on bytes, so a two-byte UTF-8 letter shows as two question marks. Bytes from 0x80 up
  // fail the test whether char is signed or not.
  for (char c : s.substr(0, 40)) q += c >= 0x20 && c < 0x7F ? c : '?';
  if (s.size() > 40) q += "...";
  return "'" + q + "'";
}

// `*out` is written only on success. from_chars takes a minus sign but no plus sign or leading
// space, and reports an empty or overflowing number as an error; comparing `end` refuses trailing
// text, as in "12px".
bool whole_number(std::string_view s, int lo, int hi, int* out) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// "W x H" or "X, Y": two whole numbers around a separator.
bool pair(std::string_view s, char separator, int lo, int hi, int* a, int* b) {
  const std::size_t at = s.find(separator);
  if (at == std::string_view::npos) return false;
  // The first number is stored before the second is read, so `*a` may have changed when this
  // returns false. Callers pass locals and copy them after success.
  return whole_number(trimmed(s.substr(0, at)), lo, hi, a) &&
         whole_number(trimmed(s.substr(at + 1)), lo, hi, b);
}

bool yes_no(std::string_view s, bool* out) {
  // Only these lower-case spellings count: "Yes" is refused, and `*out` keeps its value.
  if (s == "yes" || s == "on" || s == "true" || s == "1") {
    *out = true;
    return true;
  }
  if (s == "no" || s == "off" || s == "false" || s == "0") {
    *out = false;
    return true;
  }
  return false;
}

// A line that binds a game key: `key_fire = Space, Left Ctrl`. The names
// that cannot be taken are said in `problems`, the others kept.
bool bind(std::string_view name, std::string_view value, Settings* s, const std::string& where,
          std::vector<std::string>* problems) {
  // Keys by their names (key_fire), the pad's buttons likewise (pad_fire).
  const bool pad = name.substr(0, 4) == "pad_";
  // Both hold plain ints of different kinds, Input numbers for the pad and key positions for the
  // keyboard, so clashes are looked for within one of them only.
  bindings::Bound& all = pad ? s->pad : s->keys;
  for (int k = 0; k < bindings::kGameKeys; ++k) {
    const std::string_view suffix = bindings::setting_name(static_cast<bindings::GameKey>(k)) + 4;
    // The prefix test must come first: substr(4) throws on a name shorter than four characters,
    // and such a name stops at the left side.
    if ((!pad && name.substr(0, 4) != "key_") || name.substr(4) != suffix) continue;
    std::vector<int> taken;
    while (true) {
      const std::size_t comma = value.find(',');
      const std::string_view key = trimmed(value.substr(0, comma));
      const int id = pad ? platform::pad::input_named(key) : bindings::usb_named(key);
      bool twice = false;
      // The key's own old list is passed over, because this line replaces it; repeats within the
      // line are found through `taken`. If another key already holds Space, Space is refused here
      // and stays with that key.
      for (const std::vector<int>& other : all) {
        for (int u : other) twice = twice || (u == id && &other != &all[k]);
      }
      for (int u : taken) twice = twice || u == id;
      if (id < 0) {
        problems->push_back(where + quoted(key) + (pad ? " is no button's name (" : " is no key's name (") +
                            std::string(name) + ")");
      } else if (!pad && bindings::window_own(id)) {
        problems->push_back(where + quoted(key) + " is the window's own key (" + std::string(name) + ")");
      } else if (twice) {
        problems->push_back(where + quoted(key) + " is bound twice (" + std::string(name) + ")");
      } else {
        taken.push_back(id);
      }
      // Without a comma, substr(0, npos) above took all the rest, so the last name is handled
      // before the loop ends. An empty value goes round once, as an empty name.
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
    // The new list replaces the old one even if it is empty, which means the default keys. True
    // says that the name was a binding, not that its values were taken, so parse adds no second
    // message.
    all[k] = taken;
    return true;
  }
  return false;
}

// False when the value does not fit the setting; `known` false when there
// is no such setting.
bool apply(std::string_view name, std::string_view value, Settings* s, bool* known) {
  *known = true;
  if (name == "window_size") {
    int w = 0;
    int h = 0;
    if (!pair(value, 'x', 320, 16384, &w, &h) || h < 240) return false;
    s->sized = true;
    s->window_w = w;
    s->window_h = h;
    return true;
  }
  if (name == "window_scale") {
    if (value == "none") {
      s->window_scale = 0;
      return true;
    }
    // A written 0 is out of range; "none" is how the text asks for it.
    return whole_number(value, 1, kLargestScale, &s->window_scale);
  }
  if (name == "window_position") {
    if (value == "centred") {
      // The old coordinates stay but count for nothing: comparing and writing look at them only
      // while `placed` is set.
      s->placed = false;
      return true;
    }
    int x = 0;
    int y = 0;
    if (!pair(value, ',', -32768, 32767, &x, &y)) return false;
    s->placed = true;
    s->window_x = x;
    s->window_y = y;
    return true;
  }
  if (name == "window_maximised") return yes_no(value, &s->maximised);
  if (name == "fullscreen") return yes_no(value, &s->fullscreen);
  if (name == "volume") return whole_number(value, 0, 100, &s->volume);
  if (name == "pause_on_focus_loss") return yes_no(value, &s->pause_on_focus_loss);
  if (name == "gamepad") return yes_no(value, &s->gamepad);
  *known = false;
  return false;
}

}  // namespace

bool operator==(const Settings& a, const Settings& b) {
  // Size and place count only under their flags, in step with value_of, so two centred windows are
  // equal whatever coordinates they still carry.
  return a.sized == b.sized && (!a.sized || (a.window_w == b.window_w && a.window_h == b.window_h)) &&
         a.window_scale == b.window_scale && a.placed == b.placed &&
         (!a.placed || (a.window_x == b.window_x && a.window_y == b.window_y)) &&
         a.maximised == b.maximised && a.fullscreen == b.fullscreen && a.volume == b.volume &&
         a.pause_on_focus_loss == b.pause_on_focus_loss && a.gamepad == b.gamepad && a.keys == b.keys &&
         a.pad == b.pad;
}

void parse(const std::string& text, Settings* out, std::vector<std::string>* problems) {
  std::string_view rest = text;
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());  // a UTF-8 editor's mark
  int number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Blank lines and comments are counted too, so the number matches the one an editor shows.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems->push_back(where + quoted(line) + " is not \"name = value\"");
      continue;
    }
    // Only the first = splits the line; later ones belong to the value.
    const std::string_view name = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    // bind goes first because apply knows none of the key and pad names and would have them
    // reported as unknown.
    if (bind(name, value, out, where, problems)) continue;
    bool known = false;
    // apply gets a copy, so a refused value cannot leave `*out` half changed.
    Settings changed = *out;
    if (apply(name, value, &changed, &known)) {
      *out = changed;
    } else if (!known) {
      problems->push_back(where + "there is no setting " + quoted(name));
    } else {
      problems->push_back(where + quoted(value) + " does not fit " + std::string(name));
    }
  }
}

namespace {

// Every setting's name, in the order a new file holds them.
std::vector<std::string> setting_names() {
  // update adds missing settings in this order too. A setting that apply reads but that is not
  // listed here would not be written.
  std::vector<std::string> names = {"window_size", "window_scale", "window_position",     "window_maximised",
                                    "fullscreen",  "volume",       "pause_on_focus_loss", "gamepad"};
  for (int k = 0; k < bindings::kGameKeys; ++k)
    names.emplace_back(bindings::setting_name(static_cast<bindings::GameKey>(k)));
  // Adding 4 skips the "key_" prefix, so key_fire gives pad_fire.
  for (int k = 0; k < bindings::kGameKeys; ++k)
    names.push_back(std::string("pad_") + (bindings::setting_name(static_cast<bindings::GameKey>(k)) + 4));
  return names;
}

// The value a file writes for setting `name`; empty where it writes none
// (no size kept, a key as by default).
std::string value_of(const Settings& s, std::string_view name) {
  auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
  if (name == "window_size")
    return s.sized ? std::to_string(s.window_w) + "x" + std::to_string(s.window_h) : std::string();
  if (name == "window_scale")
    return s.window_scale > 0 ? std::to_string(s.window_scale) : std::string("none");
  if (name == "window_position")
    return s.placed ? std::to_string(s.window_x) + ", " + std::to_string(s.window_y) : std::string("centred");
  if (name == "window_maximised") return yes(s.maximised);
  if (name == "fullscreen") return yes(s.fullscreen);
  if (name == "volume") return std::to_string(s.volume);
  if (name == "pause_on_focus_loss") return yes(s.pause_on_focus_loss);
  if (name == "gamepad") return yes(s.gamepad);
  for (int k = 0; k < bindings::kGameKeys; ++k) {
    const std::string key = bindings::setting_name(static_cast<bindings::GameKey>(k));
    std::string names;
    // An unbound key has an empty list and so yields the empty string that means no line. The
    // comma is the separator bind splits at.
    if (name == key) {
      for (int usb : s.keys[k]) names += (names.empty() ? "" : ", ") + bindings::name_of(usb);
      return names;
    }
    if (name == "pad_" + key.substr(4)) {
      for (int in : s.pad[k])
        names += (names.empty() ? "" : ", ") + platform::pad::name_of(static_cast<platform::pad::Input>(in));
      return names;
    }
  }
  return {};
}

// What a new file says above a setting's line.
const char* comment_above(std::string_view name) {
  if (name == "window_scale")
    return "# the window's size as 1 to 8 times 320x240 (Ctrl+plus, Ctrl+minus), or none\n";
  if (name == "volume") return "# the speaker's loudness, 0 to 100 (% of full scale)\n";
  if (name == "pause_on_focus_loss") return "# hold the game while its window is minimised or out of focus\n";
  return "";
}

// The name of the setting a line of a file sets; empty for a comment, a
// blank line or a line without "=".
std::string_view name_in(std::string_view line) {
  line = trimmed(line);
  // Trims and splits as parse does, so that update finds the lines parse would read.
  const std::size_t eq = line.find('=');
  if (line.empty() || line.front() == '#' || eq == std::string_view::npos) return {};
  return trimmed(line.substr(0, eq));
}

}  // namespace

std::string format(const Settings& s) {
  std::string all = "# Skylance's settings, one a line. The game writes this file when a setting changes.\n";
  for (const std::string& name : setting_names()) {
    const std::string value = value_of(s, name);
    // Default settings therefore give no window_size or key lines, but do give "window_position =
    // centred".
    if (value.empty()) continue;
    all += comment_above(name);
    all += name + " = " + value + "\n";
  }
  return all;
}

std::string update(const std::string& text, const Settings& was, const Settings& now) {
  // The file's lines, each with its line end as it was.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  // Without this, a setting added at the end would run on from an unfinished last line.
  if (!lines.empty() && !lines.back().ends_with('\n')) lines.back() += '\n';
  std::string added;
  for (const std::string& name : setting_names()) {
    const std::string value = value_of(now, name);
    // Compared as written text: while the volume stays 25, a line spelt "volume=25" keeps its
    // spelling.
    if (value == value_of(was, name)) continue;
    // lines.size() stands for not found. The search goes on to the last match because parse lets
    // the later line win.
    std::size_t last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string_view line = lines[i];
      // Left in place, the mark would become part of the first line's name and hide the match.
      if (i == 0 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
      if (name_in(line) == name) last = i;
    }
    // An empty value blanks the entry instead of erasing it, so the other indices hold; it
    // vanishes when the lines are joined.
    const std::string line = value.empty() ? std::string() : name + " = " + value + "\n";
    if (last < lines.size()) {
      const bool marked = last == 0 && lines[0].starts_with(kByteOrderMark);
      lines[last] = (marked ? std::string(kByteOrderMark) : std::string()) + line;
    } else {
      added += line;
    }
  }
  std::string all;
  for (const std::string& line : lines) all += line;
  return all + added;
}

std::vector<std::string> report(const std::vector<std::string>& problems, std::size_t named) {
  std::vector<std::string> said;
  for (std::size_t i = 0; i < problems.size() && i < named; ++i) said.push_back(problems[i] + " (left out)");
  // Past this point there are more than `named` problems, so the first `named` can be indexed
  // below.
  if (problems.size() <= named) return said;
  // Each problem begins "line N: ": count the lines beyond those named.
  auto line_of = [](const std::string& p) { return p.substr(0, p.find(':')); };
  std::set<std::string> lines;
  for (std::size_t i = 0; i < named; ++i) lines.insert(line_of(problems[i]));
  std::size_t more_lines = 0;
  std::size_t more_in_named = 0;
  for (std::size_t i = named; i < problems.size(); ++i) {
    const std::string line = line_of(problems[i]);
    if (lines.contains(line)) {
      ++more_in_named;
      continue;
    }
    lines.insert(line);
    ++more_lines;
  }
  if (more_in_named > 0)
    said.push_back(std::to_string(more_in_named) + " more names in the lines above that do not fit left out");
  // With `named` at 5, six problems on six lines give five quoted ones and then "1 more line that
  // does not fit left out".
  if (more_lines > 0)
    said.push_back(std::to_string(more_lines) + (more_lines == 1 ? " more line that does not fit left out"
                                                                 : " more lines that do not fit left out"));
  return said;
}

}  // namespace platform::settings
