// SPDX-License-Identifier: MIT
#include "platform/common/settings_text.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/common/pad_keys.h"

namespace platform::settings {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// At most a few dozen characters of a line, printable, for a message.
std::string quoted(std::string_view s) {
  std::string q;
  for (char c : s.substr(0, 40)) q += c >= 0x20 && c < 0x7F ? c : '?';
  if (s.size() > 40) q += "...";
  return "'" + q + "'";
}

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
  return whole_number(trimmed(s.substr(0, at)), lo, hi, a) &&
         whole_number(trimmed(s.substr(at + 1)), lo, hi, b);
}

bool yes_no(std::string_view s, bool* out) {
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
  bindings::Bound& all = pad ? s->pad : s->keys;
  for (int k = 0; k < bindings::kGameKeys; ++k) {
    const std::string_view suffix = bindings::setting_name(static_cast<bindings::GameKey>(k)) + 4;
    if ((!pad && name.substr(0, 4) != "key_") || name.substr(4) != suffix) continue;
    std::vector<int> taken;
    while (true) {
      const std::size_t comma = value.find(',');
      const std::string_view key = trimmed(value.substr(0, comma));
      const int id = pad ? platform::pad::input_named(key) : bindings::usb_named(key);
      bool twice = false;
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
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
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
    return whole_number(value, 1, kLargestScale, &s->window_scale);
  }
  if (name == "window_position") {
    if (value == "centred") {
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
  if (name == "fullscreen") return yes_no(value, &s->fullscreen);
  if (name == "volume") return whole_number(value, 0, 100, &s->volume);
  if (name == "pause_on_focus_loss") return yes_no(value, &s->pause_on_focus_loss);
  if (name == "gamepad") return yes_no(value, &s->gamepad);
  *known = false;
  return false;
}

}  // namespace

bool operator==(const Settings& a, const Settings& b) {
  return a.sized == b.sized && (!a.sized || (a.window_w == b.window_w && a.window_h == b.window_h)) &&
         a.window_scale == b.window_scale && a.placed == b.placed &&
         (!a.placed || (a.window_x == b.window_x && a.window_y == b.window_y)) &&
         a.fullscreen == b.fullscreen && a.volume == b.volume &&
         a.pause_on_focus_loss == b.pause_on_focus_loss && a.gamepad == b.gamepad && a.keys == b.keys &&
         a.pad == b.pad;
}

void parse(const std::string& text, Settings* out, std::vector<std::string>* problems) {
  std::string_view rest = text;
  int number = 0;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems->push_back(where + quoted(line) + " is not \"name = value\"");
      continue;
    }
    const std::string_view name = trimmed(line.substr(0, eq));
    const std::string_view value = trimmed(line.substr(eq + 1));
    if (bind(name, value, out, where, problems)) continue;
    bool known = false;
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

std::string format(const Settings& s) {
  char text[1024];
  const std::string place =
      s.placed ? std::to_string(s.window_x) + ", " + std::to_string(s.window_y) : std::string("centred");
  const std::string size =
      s.sized ? "window_size = " + std::to_string(s.window_w) + "x" + std::to_string(s.window_h) + "\n"
              : std::string();
  const std::string scale = s.window_scale > 0 ? std::to_string(s.window_scale) : std::string("none");
  std::snprintf(text, sizeof text,
                "# Skylance's settings, one a line. The game writes this file when a setting changes.\n"
                "%s"
                "# the window's size as 1 to 8 times 320x240 (Ctrl+plus, Ctrl+minus), or none\n"
                "window_scale = %s\n"
                "window_position = %s\n"
                "fullscreen = %s\n"
                "# the speaker's loudness, 0 to 100 (%% of full scale)\n"
                "volume = %d\n"
                "# hold the game while its window is minimised or out of focus\n"
                "pause_on_focus_loss = %s\n"
                "gamepad = %s\n",
                size.c_str(), scale.c_str(), place.c_str(), s.fullscreen ? "yes" : "no", s.volume,
                s.pause_on_focus_loss ? "yes" : "no", s.gamepad ? "yes" : "no");
  std::string all = text;
  for (int k = 0; k < bindings::kGameKeys; ++k) {
    if (s.keys[k].empty()) continue;
    all += bindings::setting_name(static_cast<bindings::GameKey>(k));
    for (std::size_t i = 0; i < s.keys[k].size(); ++i) {
      all += (i == 0 ? " = " : ", ") + bindings::name_of(s.keys[k][i]);
    }
    all += "\n";
  }
  for (int k = 0; k < bindings::kGameKeys; ++k) {
    if (s.pad[k].empty()) continue;
    all += std::string("pad_") + (bindings::setting_name(static_cast<bindings::GameKey>(k)) + 4);
    for (std::size_t i = 0; i < s.pad[k].size(); ++i) {
      all += (i == 0 ? " = " : ", ") + platform::pad::name_of(static_cast<platform::pad::Input>(s.pad[k][i]));
    }
    all += "\n";
  }
  return all;
}

}  // namespace platform::settings
