// SPDX-License-Identifier: MIT
// Reading the human-written art sources: palette, settings, letter grids, font.
#include <cmath>
#include <fstream>
#include <sstream>

#include "art.h"

namespace art {

// Parses the text art sources into palettes, settings, sprites and font bytes, and supplies the
// indexed images, text drawing and hash that other art code can build on. Each reader takes its
// lines from lines_of, splits them with words_of where words matter, and throws art_error naming
// the file, usually with the line, at the first thing it cannot accept. The palette has to be read
// first, because legends and settings name colours by ramp and shade, which colour_ref resolves
// through it. An image holds one palette index per pixel, row after row, with pixel (x, y) at y *
// w + x.
image make_image(int w, int h, std::uint8_t fill) {
  image im;
  im.w = w;
  im.h = h;
  im.px.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
  return im;
}

// Outside the image this returns 0, the index blit treats as transparent, so callers may read past
// an edge.
std::uint8_t get(const image& im, int x, int y) {
  if (x < 0 || y < 0 || x >= im.w || y >= im.h) return 0;
  return im.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.w) + static_cast<std::size_t>(x)];
}

// Pixels outside the image are dropped, which is how sprites and text get clipped at the borders.
void put(image& im, int x, int y, std::uint8_t c) {
  if (x < 0 || y < 0 || x >= im.w || y >= im.h) return;
  im.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(im.w) + static_cast<std::size_t>(x)] = c;
}

// Index 0 in the source leaves the destination pixel as it was. A negative row count means the
// full height, and a count beyond the height adds nothing, since get returns 0 there.
void blit(image& dst, const image& src, int x, int y, int rows) {
  int last = rows < 0 ? src.h : rows;
  for (int j = 0; j < last; ++j)
    for (int i = 0; i < src.w; ++i) {
      std::uint8_t c = get(src, i, j);
      if (c != 0) put(dst, x + i, y + j, c);
    }
}

namespace {

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    // A '#' starts a comment only at the beginning of a word; inside a word, as in a#b, it is
    // kept.
    if (w[0] == '#') break;
    out.push_back(w);
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& path) {
  // Binary mode keeps line endings as they are on every platform; the loop below strips the '\r'
  // of a CRLF file along with trailing blanks. Empty lines are kept, so an index into the result
  // still matches the line in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw art_error(path + ": cannot be opened");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Takes a zero-based index and prints it counted from 1, as editors do.
std::string at_line(const std::string& path, std::size_t n) { return path + ":" + std::to_string(n + 1); }

int to_int(const std::string& w, const std::string& where) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(w, &used);
  } catch (const std::exception&) {
    throw art_error(where + ": '" + w + "' is not a whole number");
  }
  // stoi stops quietly at the first character it cannot use, so '12x' would pass as 12 without
  // this length check. Values too large for int throw inside the try and get the same message.
  if (used != w.size()) throw art_error(where + ": '" + w + "' is not a whole number");
  return v;
}

double to_double(const std::string& w, const std::string& where) {
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(w, &used);
  } catch (const std::exception&) {
    throw art_error(where + ": '" + w + "' is not a number");
  }
  if (used != w.size()) throw art_error(where + ": '" + w + "' is not a number");
  return v;
}

// 8-bit component whose top six bits hold the colour: the game shifts it right by 2.
std::uint8_t vga_component(double v) {
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  int six = static_cast<int>(std::lround(v * 63.0 / 255.0));
  return static_cast<std::uint8_t>(six * 4 + six / 16);
}

}  // namespace

// Lines apply in file order, so a later line replaces colours set by an earlier one, such as a
// single colour inside a ramp.
palette read_palette(const std::string& path) {
  palette pal;
  std::vector<bool> set(256, false);
  auto lines = lines_of(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto w = words_of(lines[n]);
    if (w.empty()) continue;
    std::string where = at_line(path, n);
    if (w[0] == "colour" && w.size() == 5) {
      int i = to_int(w[1], where);
      if (i < 0 || i > 255) throw art_error(where + ": colour index out of 0..255");
      for (int k = 0; k < 3; ++k)
        pal.rgb[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
            vga_component(to_int(w[static_cast<std::size_t>(2 + k)], where));
      set[static_cast<std::size_t>(i)] = true;
    } else if (w[0] == "ramp" && w.size() >= 10 && (w.size() - 4) % 3 == 0) {
      int first = to_int(w[2], where);
      int count = to_int(w[3], where);
      // A count of at least 2 also keeps count - 1 from being zero in the division below.
      if (first < 0 || count < 2 || first + count > 256) throw art_error(where + ": ramp out of 0..255");
      std::size_t keys = (w.size() - 4) / 3;
      for (int i = 0; i < count; ++i) {
        // Position along the keys, from 0 to keys - 1. With 5 shades and 3 keys, shade 1 gets t =
        // 0.5, halfway between keys 0 and 1.
        double t = static_cast<double>(i) / (count - 1) * static_cast<double>(keys - 1);
        std::size_t k0 = static_cast<std::size_t>(t);
        // The last shade lands exactly on the last key, which has no successor. Stepping back one
        // key makes f equal 1: with 3 keys, t = 2 uses keys 1 and 2 and yields key 2 in full.
        if (k0 >= keys - 1) k0 = keys - 2;
        double f = t - static_cast<double>(k0);
        for (std::size_t c = 0; c < 3; ++c) {
          double a = to_int(w[4 + k0 * 3 + c], where);
          double b = to_int(w[4 + (k0 + 1) * 3 + c], where);
          pal.rgb[static_cast<std::size_t>(first + i)][c] = vga_component(a + (b - a) * f);
        }
        set[static_cast<std::size_t>(first + i)] = true;
      }
      pal.ramps[w[1]] = {first, count};
    } else {
      throw art_error(where + ": expected 'colour INDEX R G B' or 'ramp NAME FIRST COUNT R G B R G B ...'");
    }
  }
  // There is no default colour: an index that no line has set is an error.
  for (std::size_t i = 0; i < 256; ++i)
    if (!set[i]) throw art_error(path + ": colour " + std::to_string(i) + " is not given");
  return pal;
}

// Accepts either a ramp name followed by a shade, or a plain index, starting at word 'at'. Ramp
// names are looked up first, so only a word that names no ramp is parsed as a number. Ramp {16, 8}
// with shade 3 gives 19, and shade 8 is rejected.
int colour_ref(const palette& pal, const std::vector<std::string>& words, std::size_t at,
               const std::string& where) {
  if (at >= words.size()) throw art_error(where + ": a colour is missing");
  auto ramp = pal.ramps.find(words[at]);
  if (ramp == pal.ramps.end()) {
    int i = to_int(words[at], where);
    if (i < 0 || i > 255) throw art_error(where + ": colour index out of 0..255");
    return i;
  }
  if (at + 1 >= words.size()) throw art_error(where + ": ramp '" + words[at] + "' needs a shade");
  int shade = to_int(words[at + 1], where);
  if (shade < 0 || shade >= ramp->second.second)
    throw art_error(where + ": shade " + words[at + 1] + " is outside ramp '" + words[at] + "'");
  return ramp->second.first + shade;
}

settings read_settings(const std::string& path) {
  settings s;
  s.file = path;
  std::string section;
  auto lines = lines_of(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto w = words_of(lines[n]);
    if (w.empty()) continue;
    // Only the first word is tested, so a section name cannot contain a space.
    if (w[0].front() == '[' && w[0].back() == ']') {
      section = w[0].substr(1, w[0].size() - 2);
      if (s.sections.count(section)) throw art_error(at_line(path, n) + ": section [" + section + "] twice");
      // Creates the entry even if no setting follows, so that an empty section counts as present,
      // both for the duplicate check and in value().
      s.sections[section];
      s.order.push_back(section);
      continue;
    }
    if (section.empty()) throw art_error(at_line(path, n) + ": a setting before the first [section]");
    std::vector<std::string> rest(w.begin() + 1, w.end());
    // A key repeated within its section replaces the earlier values, whereas a repeated section is
    // an error.
    s.sections[section][w[0]] = rest;
  }
  return s;
}

// A key written without values is treated like a missing one, so the returned list has at least
// one word. The reference points into s and is valid only while that entry exists.
const std::vector<std::string>& value(const settings& s, const std::string& section, const std::string& key) {
  auto sec = s.sections.find(section);
  if (sec == s.sections.end()) throw art_error(s.file + ": section [" + section + "] is missing");
  auto v = sec->second.find(key);
  if (v == sec->second.end() || v->second.empty())
    throw art_error(s.file + ": [" + section + "] needs '" + key + "'");
  return v->second;
}

double number(const settings& s, const std::string& section, const std::string& key, std::size_t at) {
  const auto& v = value(s, section, key);
  std::string where = s.file + " [" + section + "] " + key;
  if (at >= v.size()) throw art_error(where + ": too few values");
  return to_double(v[at], where);
}

// Here 'at' counts words, not colours: a ramp reference takes two, so a second colour after one
// starts at 2.
int colour(const settings& s, const palette& pal, const std::string& section, const std::string& key,
           std::size_t at) {
  return colour_ref(pal, value(s, section, key), at, s.file + " [" + section + "] " + key);
}

std::map<char, int> read_legend(const std::string& path, const palette& pal) {
  std::map<char, int> legend;
  auto lines = lines_of(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto w = words_of(lines[n]);
    if (w.empty()) continue;
    if (w[0] != "key" || w.size() < 3 || w[1].size() != 1)
      throw art_error(at_line(path, n) + ": expected 'key LETTER RAMP SHADE' or 'key LETTER INDEX'");
    legend[w[1][0]] = colour_ref(pal, w, 2, at_line(path, n));
  }
  return legend;
}

// Reads in two phases: header lines up to 'grid', then the picture itself, one letter per pixel.
image read_grid_sprite(const std::string& path, const palette& pal, const std::map<char, int>& shared) {
  // Works on a copy, so a sprite's own keys can override the shared ones without affecting other
  // sprites.
  std::map<char, int> legend = shared;
  auto lines = lines_of(path);
  std::size_t n = 0;
  std::string mirror;
  for (; n < lines.size(); ++n) {
    auto w = words_of(lines[n]);
    if (w.empty()) continue;
    if (w[0] == "grid") break;
    if (w[0] == "mirror" && w.size() == 2 && (w[1] == "odd" || w[1] == "even")) {
      mirror = w[1];
      continue;
    }
    if (w[0] != "key" || w.size() < 3 || w[1].size() != 1)
      throw art_error(at_line(path, n) + ": expected 'key LETTER RAMP SHADE', 'mirror odd|even' or 'grid'");
    legend[w[1][0]] = colour_ref(pal, w, 2, at_line(path, n));
  }
  if (n == lines.size()) throw art_error(path + ": no 'grid' line");
  std::vector<std::string> rows;
  std::vector<std::size_t> row_line;
  for (++n; n < lines.size(); ++n) {
    // Grid lines are taken whole instead of going through words_of, so a '#' here is a letter that
    // needs a key, not a comment. Blank lines are skipped.
    if (lines[n].empty()) continue;
    rows.push_back(lines[n]);
    row_line.push_back(n);
  }
  if (rows.empty()) throw art_error(path + ": the grid is empty");
  // 'mirror even': the grid is the top half, the bottom half is its reflection;
  // 'mirror odd': the same, but the last row of the grid is the middle row.
  if (!mirror.empty()) {
    // Rows A B C become A B C C B A with 'even' and A B C B A with 'odd', where half is 2 and C is
    // not repeated.
    std::size_t half = rows.size() - (mirror == "odd" ? 1 : 0);
    for (std::size_t r = half; r-- > 0;) {
      rows.push_back(rows[r]);
      // row_line must grow in step with rows, because the checks below index both by r.
      row_line.push_back(row_line[r]);
    }
  }
  image im = make_image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != rows[0].size())
      throw art_error(at_line(path, row_line[r]) + ": row is " + std::to_string(rows[r].size()) +
                      " wide, the first row " + std::to_string(rows[0].size()));
    for (std::size_t k = 0; k < rows[r].size(); ++k) {
      auto c = legend.find(rows[r][k]);
      if (c == legend.end())
        throw art_error(at_line(path, row_line[r]) + ": letter '" + std::string(1, rows[r][k]) +
                        "' has no key");
      put(im, static_cast<int>(k), static_cast<int>(r), static_cast<std::uint8_t>(c->second));
    }
  }
  return im;
}

font_bytes read_font(const std::string& path) {
  // Zeroed at the start, so a glyph that is allowed to be absent comes out blank.
  font_bytes font{};
  std::vector<bool> seen(skylance::kGlyphCount, false);
  auto lines = lines_of(path);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    auto w = words_of(lines[n]);
    if (w.empty()) continue;
    if (w[0] != "glyph" || w.size() < 2) throw art_error(at_line(path, n) + ": expected 'glyph NUMBER'");
    int g = to_int(w[1], at_line(path, n));
    if (g < 0 || g >= skylance::kGlyphCount)
      throw art_error(at_line(path, n) + ": glyph number out of 0..43");
    if (seen[static_cast<std::size_t>(g)]) throw art_error(at_line(path, n) + ": glyph drawn twice");
    seen[static_cast<std::size_t>(g)] = true;
    for (int r = 0; r < 8; ++r) {
      // Advances the outer loop's index, so the eight lines after 'glyph' are consumed here and
      // never parsed as words. A row starting with '#' is therefore pixels, and no blank or
      // comment line may stand between rows.
      ++n;
      if (n >= lines.size() || lines[n].size() != 8)
        throw art_error(at_line(path, n) + ": a glyph row is 8 letters of '#' and '.'");
      std::uint8_t bits = 0;
      for (int k = 0; k < 8; ++k) {
        char c = lines[n][static_cast<std::size_t>(k)];
        if (c != '#' && c != '.') throw art_error(at_line(path, n) + ": only '#' and '.' in a glyph");
        // The leftmost letter goes to bit 7: '##......' becomes 0xC0.
        if (c == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> k));
      }
      font[static_cast<std::size_t>(g * 8 + r)] = bits;
    }
  }
  // Only glyphs 0 to 39 are required; higher numbers may be left out.
  for (std::size_t g = 0; g < 40; ++g)
    if (!seen[g]) throw art_error(path + ": glyph " + std::to_string(g) + " is missing");
  return font;
}

void font_text(image& im, const font_bytes& font, int x, int y, const std::string& text,
               std::uint8_t colour) {
  for (char ch : text) {
    const int g = skylance::glyph_of(static_cast<signed char>(ch));
    // A character with no glyph draws nothing but still advances x, so it leaves a gap one glyph
    // wide.
    if (g >= 0)
      for (int r = 0; r < skylance::kGlyphRows; ++r)
        for (int k = 0; k < 8; ++k)
          if (font[static_cast<std::size_t>(g * skylance::kGlyphRows + r)] & (0x80 >> k))
            put(im, x + k - skylance::kGlyphShift, y + r, colour);
    x += skylance::kGlyphWidth;
  }
}

// A pure function of its inputs: equal arguments give equal results on every run and platform, as
// unsigned arithmetic wraps modulo 2^32. Changing any constant or step changes every value derived
// from it.
std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

double unit_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1): the largest is
  // 16777215 / 16777216, and 1 is never reached. A double holds each of these values exactly.
  return static_cast<double>(hash3(a, b, c) >> 8) / 16777216.0;
}

}  // namespace art
