// The painted pictures: explosions, the three ground strips and the title/backdrop picture.
// Every knob lives in the art sources; this file only knows how to paint with them.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "art.h"

namespace art {

namespace {

constexpr double pi = 3.14159265358979323846;

int ri(double v) { return static_cast<int>(std::lround(v)); }
int fl(double v) { return static_cast<int>(std::floor(v)); }
std::uint8_t u8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
std::uint32_t u32(int v) { return static_cast<std::uint32_t>(v); }

// Ordered 4 x 4 dither threshold in [0, 1).
double bayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (m[y & 3][x & 3] + 0.5) / 16.0;
}

struct ramp_ref {
  int first = 0;
  int count = 16;
  std::uint8_t at(double shade) const { return u8(first + std::clamp(ri(shade), 0, count - 1)); }
  std::uint8_t dithered(double shade, int x, int y) const {
    return u8(first + std::clamp(fl(shade + bayer(x, y) - 0.5), 0, count - 1));
  }
};

ramp_ref ramp(const settings& s, const palette& pal, const std::string& section, const std::string& key) {
  const auto& name = value(s, section, key)[0];
  auto r = pal.ramps.find(name);
  if (r == pal.ramps.end())
    throw art_error(s.file + " [" + section + "] " + key + ": no ramp '" + name + "'");
  return {r->second.first, r->second.second};
}

double num(const settings& s, const std::string& sec, const std::string& key, std::size_t at = 0) {
  return number(s, sec, key, at);
}

// Smooth value noise that repeats every `period` pixels (period a multiple of step).
double wrap_noise(double x, int step, int period, std::uint32_t seed) {
  int cells = period / step;
  double t = x / step;
  int i = fl(t);
  double f = t - i;
  auto cell = [&](int k) { return unit_hash(u32(((k % cells) + cells) % cells), seed, 77); };
  double a = cell(i), b = cell(i + 1);
  double sm = f * f * (3 - 2 * f);
  return a + (b - a) * sm;  // 0..1
}

// Ridge height made of noise octaves that all repeat every 320 pixels.
double ridge(double x, std::uint32_t seed, const std::vector<int>& steps) {
  double sum = 0, weight = 0, amp = 1;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    sum += amp * wrap_noise(x, steps[k], 320, seed + u32(static_cast<int>(k)) * 101u);
    weight += amp;
    amp *= 0.5;
  }
  return sum / weight;  // 0..1
}

}  // namespace

// ---- explosions ---------------------------------------------------------------------------------------

image paint_blast(const settings& s, const palette& pal, const std::string& sec) {
  int w = ri(num(s, sec, "size", 0));
  int h = ri(num(s, sec, "size", 1));
  std::uint32_t seed = u32(ri(num(s, sec, "seed")));
  double fire = num(s, sec, "fire");
  double heat = num(s, sec, "heat");
  double core = num(s, sec, "core");
  double smoke = num(s, sec, "smoke");
  int puffs = ri(num(s, sec, "puffs"));
  int balls = ri(num(s, sec, "balls"));
  int sparks = ri(num(s, sec, "sparks"));
  double ragged = num(s, sec, "ragged");
  ramp_ref fr = ramp(s, pal, sec, "fire_ramp");
  ramp_ref sr = ramp(s, pal, sec, "smoke_ramp");

  image im = make_image(w, h);
  double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  double big = std::min(w, h) / 2.0;

  // smoke puffs first: the fire burns in front of them
  for (int p = 0; p < puffs; ++p) {
    double a = 2 * pi * unit_hash(seed, u32(p), 1);
    double d = smoke * big * (0.25 + 0.45 * unit_hash(seed, u32(p), 2));
    double pr = big * smoke * (0.30 + 0.22 * unit_hash(seed, u32(p), 3));
    double px = cx + d * std::cos(a), py = cy + d * std::sin(a) * 0.9;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = x - px, dy = y - py;
        double dist = std::sqrt(dx * dx + dy * dy);
        double edge = pr * (0.85 + 0.3 * unit_hash(seed + 9, u32(x), u32(y)));
        if (dist > edge) continue;
        double lit = 0.5 - 0.5 * (dx + dy) / (pr * 1.5);  // light from the upper left
        double shade = 2 + 9 * lit * (1.0 - 0.35 * dist / pr) + num(s, sec, "smoke_light");
        put(im, x, y, sr.dithered(shade, x, y));
      }
  }

  // fireballs
  struct ball {
    double x, y, r;
  };
  std::vector<ball> fb;
  if (fire > 0) fb.push_back({cx, cy, fire * big});
  for (int b = 0; b < balls; ++b) {
    double a = 2 * pi * unit_hash(seed, u32(b), 11);
    double d = big * (0.25 + 0.35 * unit_hash(seed, u32(b), 12));
    double r = big * fire * (0.35 + 0.3 * unit_hash(seed, u32(b), 13));
    fb.push_back({cx + d * std::cos(a), cy + d * std::sin(a), r});
  }
  double ph[3];
  for (int k = 0; k < 3; ++k) ph[k] = 2 * pi * unit_hash(seed, u32(k), 21);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double best = 0;
      for (const auto& b : fb) {
        double dx = x - b.x, dy = y - b.y;
        double dist = std::sqrt(dx * dx + dy * dy);
        double a = std::atan2(dy, dx);
        double wob =
            (std::sin(3 * a + ph[0]) + 0.6 * std::sin(5 * a + ph[1]) + 0.4 * std::sin(8 * a + ph[2])) / 2;
        double edge = b.r * (1 + ragged * wob);
        if (edge <= 0.5) continue;
        best = std::max(best, 1 - dist / edge);
      }
      if (best <= 0) continue;
      double jitter = (unit_hash(seed + 3, u32(x), u32(y)) - 0.5) * 2.5;
      double shade = heat * (4 + 11 * best) + jitter;
      if (best > 1 - core) shade = 15;
      if (shade < 1.5) continue;  // the thinnest edge melts into the smoke
      put(im, x, y, fr.at(shade));
    }

  // sparks flying out
  for (int k = 0; k < sparks; ++k) {
    double a = 2 * pi * unit_hash(seed, u32(k), 31);
    double r0 = big * (fire * 0.9 + 0.1), len = 1 + 3 * unit_hash(seed, u32(k), 32);
    double r1 = std::min(big - 1.0, r0 + big * 0.25 * unit_hash(seed, u32(k), 33) + len);
    for (double r = r1 - len; r <= r1; r += 0.5) {
      int x = ri(cx + r * std::cos(a)), y = ri(cy + r * std::sin(a));
      put(im, x, y, fr.at(heat * 15 - (r1 - r) * 2));
    }
  }
  return im;
}

// ---- ground strips ------------------------------------------------------------------------------------

namespace {

std::vector<int> int_list(const settings& s, const std::string& sec, const std::string& key) {
  std::vector<int> out;
  for (std::size_t i = 0; i < value(s, sec, key).size(); ++i) out.push_back(ri(num(s, sec, key, i)));
  for (int v : out)
    if (v <= 0 || 320 % v != 0)
      throw art_error(s.file + " [" + sec + "] " + key + ": every step must divide 320 (seamless strips)");
  return out;
}

// Put a pixel on a strip, wrapping at its width so the strip stays seamless.
void wput(image& im, int x, int y, std::uint8_t c) { put(im, ((x % im.w) + im.w) % im.w, y, c); }

void shaded_blob(image& im, double bx, double by, double rx, double ry, const ramp_ref& r, double lo,
                 double hi, std::uint32_t seed) {
  for (int y = fl(by - ry) - 1; y <= fl(by + ry) + 1; ++y)
    for (int x = fl(bx - rx) - 1; x <= fl(bx + rx) + 1; ++x) {
      double dx = (x - bx) / rx, dy = (y - by) / ry;
      double d = dx * dx + dy * dy;
      double edge = 1 + 0.25 * (unit_hash(seed, u32(x & 1023), u32(y + 64)) - 0.5);
      if (d > edge) continue;
      double lit = std::clamp(0.5 - 0.45 * (dx * 0.6 + dy), 0.0, 1.0);
      wput(im, x, y, r.dithered(lo + (hi - lo) * lit, x, y));
    }
}

}  // namespace

image paint_strip(const settings& s, const palette& pal, const std::string& sec) {
  int h = ri(num(s, sec, "height"));
  image im = make_image(320, h);
  std::uint32_t seed = u32(ri(num(s, sec, "seed")));
  std::string style = value(s, sec, "style")[0];
  int back = colour(s, pal, sec, "backdrop");
  std::fill(im.px.begin(), im.px.end(), u8(back));
  ramp_ref land = ramp(s, pal, sec, "land_ramp");
  double low = num(s, sec, "land_height", 0), high = num(s, sec, "land_height", 1);
  double top_shade = num(s, sec, "land_shade", 0), bottom_shade = num(s, sec, "land_shade", 1);
  double rim = num(s, sec, "rim");
  auto steps = int_list(s, sec, "ridge_steps");
  double contrast = num(s, sec, "ridge_contrast");

  std::vector<int> top(320);
  for (int x = 0; x < 320; ++x) {
    double r = std::clamp((ridge(x, seed, steps) - 0.5) * contrast + 0.5, 0.0, 1.0);
    top[static_cast<std::size_t>(x)] = h - ri(low + (high - low) * r);
  }
  if (style == "forest") {
    // tree crowns: small round bumps along the ridge
    int spacing = ri(num(s, sec, "tree_spacing"));
    for (int t = 0; t < 320; t += spacing) {
      int tx = t + ri(unit_hash(seed, u32(t), 5) * (spacing - 2));
      double tr = num(s, sec, "tree_size", 0) + unit_hash(seed, u32(t), 6) * num(s, sec, "tree_size", 1);
      int base = top[static_cast<std::size_t>(((tx % 320) + 320) % 320)];
      for (int x = fl(tx - tr); x <= ri(tx + tr); ++x) {
        double dx = (x - tx) / tr;
        if (std::abs(dx) > 1) continue;
        int crown = base - ri(tr * std::sqrt(1 - dx * dx) * 1.3) + 1;
        auto& tp = top[static_cast<std::size_t>(((x % 320) + 320) % 320)];
        tp = std::min(tp, std::max(crown, 0));
      }
    }
  }
  // land body: vertical shading, dithered, rim light along the top edge
  for (int x = 0; x < 320; ++x) {
    int t = top[static_cast<std::size_t>(x)];
    for (int y = std::max(t, 0); y < h; ++y) {
      double depth = static_cast<double>(y - t) / std::max(1, h - t);
      double shade = top_shade + (bottom_shade - top_shade) * std::sqrt(depth);
      double grain = (wrap_noise(x * 1.0 + y * 7.0, 4, 320, seed + 17) - 0.5) * num(s, sec, "grain");
      shade += grain;
      if (y - t < rim) shade += num(s, sec, "rim_light") * (1 - (y - t) / rim);
      im.px[static_cast<std::size_t>(y * 320 + x)] = land.dithered(shade, x, y);
    }
  }

  if (style == "forest") {
    // warm lights of a few far houses
    int lights = ri(num(s, sec, "lights"));
    int lc = colour(s, pal, sec, "light_colour");
    for (int k = 0; k < lights; ++k) {
      int x = ri(unit_hash(seed, u32(k), 40) * 319);
      int y = top[static_cast<std::size_t>(x)] + 3 + ri(unit_hash(seed, u32(k), 41) * 4);
      if (y < h - 1) wput(im, x, y, u8(lc));
      if (unit_hash(seed, u32(k), 42) < 0.5 && y < h - 1) wput(im, x + 2, y, u8(lc));
    }
  }

  if (style == "meadow") {
    ramp_ref dirt = ramp(s, pal, sec, "path_ramp");
    ramp_ref rock = ramp(s, pal, sec, "rock_ramp");
    ramp_ref bush = ramp(s, pal, sec, "bush_ramp");
    int path_y = ri(num(s, sec, "path_row", 0)), path_h = ri(num(s, sec, "path_row", 1));
    // a winding dirt track near the bottom
    for (int x = 0; x < 320; ++x) {
      int wob = ri(2 * (wrap_noise(x, 40, 320, seed + 50) - 0.5) * 3);
      for (int y = path_y + wob; y < path_y + wob + path_h; ++y) {
        double e = std::abs((y - (path_y + wob)) - (path_h - 1) / 2.0) / (path_h / 2.0);
        double shade = 8 - 3 * e + (unit_hash(seed + 51, u32(x), u32(y)) - 0.5) * 3;
        wput(im, x, y, dirt.dithered(shade, x, y));
      }
      if (unit_hash(seed + 52, u32(x), 0) < 0.12) wput(im, x, path_y + wob + 1, dirt.at(12));
    }
    // bushes along the top edge
    int bushes = ri(num(s, sec, "bushes"));
    for (int k = 0; k < bushes; ++k) {
      double bx = 320.0 * k / bushes + unit_hash(seed, u32(k), 60) * 12;
      int ix = ((ri(bx) % 320) + 320) % 320;
      double r = 3 + unit_hash(seed, u32(k), 61) * 3;
      double by = top[static_cast<std::size_t>(ix)] + r * 0.5;
      shaded_blob(im, bx, by, r * 1.3, r, bush, 2, 9, seed + u32(k));
      shaded_blob(im, bx + r, by + 1, r * 0.9, r * 0.8, bush, 3, 10, seed + u32(k) + 7);
    }
    // rocks in the grass
    int rocks = ri(num(s, sec, "rocks"));
    for (int k = 0; k < rocks; ++k) {
      double bx = unit_hash(seed, u32(k), 70) * 320;
      double by = path_y + path_h + 2 + unit_hash(seed, u32(k), 71) * (h - path_y - path_h - 4);
      if (unit_hash(seed, u32(k), 74) < 0.4)
        by = top[static_cast<std::size_t>(ri(bx) % 320)] + 8 +
             unit_hash(seed, u32(k), 75) * (path_y - top[0] - 10);
      double r = 1.5 + unit_hash(seed, u32(k), 72) * 3;
      shaded_blob(im, bx, by, r * 1.5, r, rock, num(s, sec, "rock_shades", 0), num(s, sec, "rock_shades", 1),
                  seed + 300 + u32(k));
      for (int x = fl(bx - r * 1.4); x <= ri(bx + r * 1.4); ++x)  // shadow under the stone
        wput(im, x, ri(by + r) + 1, land.at(bottom_shade - 1));
    }
    // grass blades and flowers
    int blades = ri(num(s, sec, "blades"));
    for (int k = 0; k < blades; ++k) {
      int x = ri(unit_hash(seed, u32(k), 80) * 319);
      int y = ri(std::max(0, top[static_cast<std::size_t>(x)]) + unit_hash(seed, u32(k), 81) * (h - 1));
      int len = 1 + ri(unit_hash(seed, u32(k), 82) * 2);
      for (int j = 0; j < len; ++j) wput(im, x, y - j, land.at(top_shade + 2 - j * 0.5));
      wput(im, x, y + 1, land.at(bottom_shade));
    }
    int flowers = ri(num(s, sec, "flowers"));
    for (int k = 0; k < flowers; ++k) {
      int x = ri(unit_hash(seed, u32(k), 90) * 319);
      int t = std::max(0, top[static_cast<std::size_t>(x)]);
      int y = t + 3 + ri(unit_hash(seed, u32(k), 91) * (path_y - t - 4));
      int fc = colour(s, pal, sec, "flower_colours", (k % 2) * 2);
      wput(im, x, y, u8(fc));
    }
    // tufts sticking above the ground line
    for (int x = 0; x < 320; x += 3) {
      int xx = x + ri(unit_hash(seed, u32(x), 95) * 2);
      int t = top[static_cast<std::size_t>(xx % 320)];
      if (t > 0 && unit_hash(seed, u32(x), 96) < 0.6) wput(im, xx, t - 1, land.at(top_shade + 1));
    }
  }
  return im;
}

// ---- the title and backdrop picture -------------------------------------------------------------------

namespace {

struct letter {
  std::vector<std::string> rows;
};

std::map<char, letter> read_letters(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw art_error(path + ": cannot be opened");
  std::map<char, letter> out;
  std::string line;
  char cur = 0;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.rfind("# ", 0) == 0) continue;  // a comment: hash and a blank
    if (line.rfind("letter ", 0) == 0 && line.size() == 8) {
      cur = line[7];
      out[cur];
      continue;
    }
    if (!cur) throw art_error(path + ":" + std::to_string(n) + ": rows before the first 'letter X'");
    for (char c : line)
      if (c != '#' && c != '.')
        throw art_error(path + ":" + std::to_string(n) + ": only '#' and '.' in a letter");
    auto& l = out[cur];
    if (!l.rows.empty() && l.rows[0].size() != line.size())
      throw art_error(path + ":" + std::to_string(n) + ": rows of one letter must be equally wide");
    l.rows.push_back(line);
  }
  return out;
}

}  // namespace

image paint_picture(const settings& s, const palette& pal, const std::string& art_dir,
                    const std::array<std::uint8_t, 352>& font) {
  image im = make_image(320, 200);
  const int horizon = ri(num(s, "sky", "horizon"));  // first row hidden by the ground during play

  // sky: colour stops, dithered between neighbouring shades
  ramp_ref sky = ramp(s, pal, "sky", "ramp");
  const auto& stops = value(s, "sky", "stops");
  if (stops.size() < 4 || stops.size() % 2) throw art_error(s.file + " [sky] stops: pairs of ROW SHADE");
  for (int y = 0; y < horizon; ++y) {
    double shade = num(s, "sky", "stops", 1);
    for (std::size_t k = 0; k + 3 < stops.size(); k += 2) {
      double y0 = num(s, "sky", "stops", k), y1 = num(s, "sky", "stops", k + 2);
      if (y >= y0 && y <= y1) {
        double f = (y - y0) / std::max(1.0, y1 - y0);
        shade = num(s, "sky", "stops", k + 1) +
                f * (num(s, "sky", "stops", k + 3) - num(s, "sky", "stops", k + 1));
      }
      if (y > y1) shade = num(s, "sky", "stops", k + 3);
    }
    for (int x = 0; x < 320; ++x) put(im, x, y, sky.dithered(shade, x, y));
  }

  // stars, kept out of the corners where the heads-up display sits
  {
    ramp_ref st = ramp(s, pal, "stars", "ramp");
    int count = ri(num(s, "stars", "count"));
    int last = ri(num(s, "stars", "last_row"));
    std::uint32_t seed = u32(ri(num(s, "stars", "seed")));
    for (int k = 0; k < count; ++k) {
      int x = ri(unit_hash(seed, u32(k), 1) * 319);
      int y = ri(std::pow(unit_hash(seed, u32(k), 2), 1.4) * last);
      if (x >= 4 && x <= 136 && y <= 24) continue;
      if (x >= 248 && y <= 20) continue;
      double b = unit_hash(seed, u32(k), 3);
      double fade = 1.0 - static_cast<double>(y) / (last + 10);
      double shade =
          num(s, "stars", "dim") + b * b * (num(s, "stars", "bright") - num(s, "stars", "dim")) * fade;
      put(im, x, y, st.at(shade));
      if (b > 0.93) {  // a few with a little glint
        put(im, x - 1, y, st.at(shade - 5));
        put(im, x + 1, y, st.at(shade - 5));
        put(im, x, y - 1, st.at(shade - 5));
        put(im, x, y + 1, st.at(shade - 5));
      }
    }
  }

  // a ringed planet
  {
    ramp_ref pr = ramp(s, pal, "planet", "ramp");
    ramp_ref rr = ramp(s, pal, "planet", "ring_ramp");
    double cx = num(s, "planet", "centre", 0), cy = num(s, "planet", "centre", 1),
           r = num(s, "planet", "radius");
    double lx = num(s, "planet", "light", 0), ly = num(s, "planet", "light", 1),
           lz = num(s, "planet", "light", 2);
    double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ll, ly /= ll, lz /= ll;
    double tilt = num(s, "planet", "ring_tilt");
    double rin = num(s, "planet", "ring", 0) * r, rout = num(s, "planet", "ring", 1) * r;
    double dark = num(s, "planet", "shades", 0), light = num(s, "planet", "shades", 1);
    auto ring_at = [&](int x, int y, bool front) {
      double dx = x - cx, dy = y - cy;
      // the ring plane seen at an angle: squash y, tilt a little
      double rx = dx * std::cos(tilt) + dy * std::sin(tilt);
      double ry = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / num(s, "planet", "ring_squash");
      double d = std::sqrt(rx * rx + ry * ry);
      if (d < rin || d > rout) return;
      if (front != (ry > 0)) return;
      double band = (d - rin) / (rout - rin);
      double shade = num(s, "planet", "ring_shades", 0) +
                     (num(s, "planet", "ring_shades", 1) - num(s, "planet", "ring_shades", 0)) *
                         (0.5 + 0.5 * std::sin(band * 9.0));
      if (band > 0.55 && band < 0.62) return;  // the gap in the ring
      put(im, x, y, rr.dithered(shade + (rx > 0 ? 1.0 : -1.0), x, y));
    };
    int x0 = fl(cx - rout - 2), x1 = ri(cx + rout + 2), y0 = fl(cy - rout), y1 = ri(cy + rout);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ring_at(x, y, false);
    for (int y = fl(cy - r) - 1; y <= ri(cy + r) + 1; ++y)
      for (int x = fl(cx - r) - 1; x <= ri(cx + r) + 1; ++x) {
        double dx = (x - cx) / r, dy = (y - cy) / r;
        double d2 = dx * dx + dy * dy;
        if (d2 > 1) continue;
        double dz = std::sqrt(1 - d2);
        double lam = std::max(0.0, dx * lx + dy * ly + dz * lz);
        double bandk = std::sin((dy * 6.0 + 0.35 * std::sin(dx * 5.0)) * pi) * 0.9;  // cloud bands
        double shade = dark + (light - dark) * lam + bandk * lam;
        if (d2 > 0.86 && lam > 0.05) shade += 1.0;  // thin air at the rim
        put(im, x, y, pr.dithered(shade, x, y));
      }
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) ring_at(x, y, true);
  }

  // a small crescent moon
  {
    ramp_ref mr = ramp(s, pal, "moon", "ramp");
    double cx = num(s, "moon", "centre", 0), cy = num(s, "moon", "centre", 1), r = num(s, "moon", "radius");
    double sx = num(s, "moon", "shadow", 0), sy = num(s, "moon", "shadow", 1);
    for (int y = fl(cy - r) - 1; y <= ri(cy + r) + 1; ++y)
      for (int x = fl(cx - r) - 1; x <= ri(cx + r) + 1; ++x) {
        double d = std::hypot(x - cx, y - cy);
        if (d > r) continue;
        double ds = std::hypot(x - cx - sx, y - cy - sy);
        if (ds < r) continue;
        double shade =
            num(s, "moon", "shades", 0) +
            (num(s, "moon", "shades", 1) - num(s, "moon", "shades", 0)) * std::min(1.0, (ds - r) / (r * 0.5));
        put(im, x, y, mr.dithered(shade, x, y));
      }
  }

  // long thin clouds lit from below by the low sun
  {
    int count = ri(num(s, "clouds", "count"));
    std::uint32_t seed = u32(ri(num(s, "clouds", "seed")));
    double r0 = num(s, "clouds", "rows", 0), r1 = num(s, "clouds", "rows", 1);
    double lift = num(s, "clouds", "lift");
    for (int k = 0; k < count; ++k) {
      double cx = unit_hash(seed, u32(k), 1) * 320;
      double cy = r0 + unit_hash(seed, u32(k), 2) * (r1 - r0);
      double len = num(s, "clouds", "length", 0) + unit_hash(seed, u32(k), 3) * num(s, "clouds", "length", 1);
      double th = 1.2 + unit_hash(seed, u32(k), 4) * 1.8;
      for (int y = fl(cy - th) - 1; y <= ri(cy + th) + 1; ++y)
        for (int x = fl(cx - len); x <= ri(cx + len); ++x) {
          double dx = (x - cx) / len, dy = (y - cy) / th;
          double d = dx * dx + dy * dy * (1 + 0.6 * std::sin(x * 0.21 + k));
          if (d > 1) continue;
          int xx = ((x % 320) + 320) % 320;
          std::uint8_t under = get(im, xx, y);
          int first = sky.first;
          if (under < first || under >= first + sky.count) continue;
          double base = under - first;
          double add = lift * (1 - d) + (dy > 0.2 ? 1.0 : 0.0);
          put(im, xx, y, sky.dithered(base + add, xx, y));
        }
    }
  }

  // far mountains along the horizon, two ranges
  for (const char* range : {"far_range", "near_range"}) {
    ramp_ref mr = ramp(s, pal, range, "ramp");
    std::uint32_t seed = u32(ri(num(s, range, "seed")));
    double lo = num(s, range, "height", 0), hi = num(s, range, "height", 1);
    double top_shade = num(s, range, "shades", 0), bottom_shade = num(s, range, "shades", 1);
    double snow = num(s, range, "snow");
    for (int x = 0; x < 320; ++x) {
      double r = ridge(x, seed, {80, 40, 20, 10, 5});
      r = 1 - std::abs(2 * r - 1);  // sharper peaks
      int t = horizon - ri(lo + (hi - lo) * r);
      for (int y = t; y < horizon; ++y) {
        double depth = static_cast<double>(y - t) / std::max(1, horizon - t);
        double shade = top_shade + (bottom_shade - top_shade) * depth;
        // the lit slope faces the sunset on the right
        double slope = ridge(x + 1, seed, {80, 40, 20, 10, 5}) - ridge(x - 1, seed, {80, 40, 20, 10, 5});
        shade += std::clamp(-slope * 60, -1.0, 1.0) * (1 - depth);
        if (y - t < 2 && hi - lo > 0 && r > snow) shade += 3;
        put(im, x, y, mr.dithered(shade, x, y));
      }
    }
  }

  // below the horizon: still water that mirrors the sky, darker further down
  {
    ramp_ref wr = ramp(s, pal, "water", "ramp");
    double w0 = num(s, "water", "shades", 0), w1 = num(s, "water", "shades", 1);
    std::uint32_t seed = u32(ri(num(s, "water", "seed")));
    for (int y = horizon; y < 200; ++y) {
      double f = static_cast<double>(y - horizon) / (199 - horizon);
      for (int x = 0; x < 320; ++x) {
        double wave = std::sin(x * 0.09 + y * 0.7) * 0.6 + (unit_hash(seed, u32(x / 6), u32(y)) - 0.5) * 1.2;
        double shade = w0 + (w1 - w0) * std::sqrt(f) + wave * (1 - f);
        put(im, x, y, wr.dithered(shade, x, y));
      }
    }
    int glints = ri(num(s, "water", "glints"));
    int gc = colour(s, pal, "water", "glint_colour");
    for (int k = 0; k < glints; ++k) {
      int x = ri(unit_hash(seed, u32(k), 5) * 310);
      int y = horizon + 1 + ri(std::pow(unit_hash(seed, u32(k), 6), 2.0) * 60);
      int len = 2 + ri(unit_hash(seed, u32(k), 7) * 6);
      for (int i = 0; i < len; ++i) put(im, x + i, y, u8(gc));
    }
  }

  // the name of the game, in big slanted letters with a bevel, outline and shadow
  {
    auto letters = read_letters(art_dir + "/" + value(s, "title", "letters")[0]);
    std::string text = value(s, "title", "text")[0];
    int scale = ri(num(s, "title", "scale"));
    int gap = ri(num(s, "title", "gap"));
    int top = ri(num(s, "title", "top"));
    double slant = num(s, "title", "slant");
    ramp_ref fill = ramp(s, pal, "title", "fill_ramp");
    int outline = colour(s, pal, "title", "outline");
    int shadow = colour(s, pal, "title", "shadow");
    double f0 = num(s, "title", "fill_shades", 0), f1 = num(s, "title", "fill_shades", 1);
    int rows = 0, width = 0;
    for (char c : text) {
      auto l = letters.find(c);
      if (l == letters.end() || l->second.rows.empty())
        throw art_error(s.file + " [title]: no letter '" + std::string(1, c) + "'");
      rows = std::max(rows, static_cast<int>(l->second.rows.size()));
      width += static_cast<int>(l->second.rows[0].size()) * scale + gap;
    }
    width -= gap;
    int height = rows * scale;
    int left = (320 - width - ri(height / slant)) / 2 + ri(height / slant);
    image mask = make_image(320, 200);
    int x = left;
    for (char c : text) {
      const auto& l = letters[c];
      for (int j = 0; j < static_cast<int>(l.rows.size()) * scale; ++j)
        for (int i = 0; i < static_cast<int>(l.rows[0].size()) * scale; ++i)
          if (l.rows[static_cast<std::size_t>(j / scale)][static_cast<std::size_t>(i / scale)] == '#')
            put(mask, x + i - ri(j / slant), top + j, 1);
      x += static_cast<int>(l.rows[0].size()) * scale + gap;
    }
    auto in = [&](int px, int py) { return get(mask, px, py) != 0; };
    for (int y = 0; y < 200; ++y)  // shadow, then outline, then the fill
      for (int px = 0; px < 320; ++px)
        if (!in(px, y) && (in(px - 3, y - 3) || in(px - 2, y - 3) || in(px - 3, y - 2)))
          put(im, px, y, u8(shadow));
    for (int y = 0; y < 200; ++y)
      for (int px = 0; px < 320; ++px)
        if (!in(px, y) &&
            (in(px - 1, y) || in(px + 1, y) || in(px, y - 1) || in(px, y + 1) || in(px + 1, y + 1)))
          put(im, px, y, u8(outline));
    for (int y = 0; y < 200; ++y)
      for (int px = 0; px < 320; ++px) {
        if (!in(px, y)) continue;
        double f = static_cast<double>(y - top) / std::max(1, height - 1);
        double shade = f0 + (f1 - f0) * f;
        if (f > 0.45 && f < 0.55) shade = f0 - 1;          // the chrome horizon line across the letters
        if (!in(px - 1, y) || !in(px, y - 1)) shade += 3;  // lit upper-left edge
        if (!in(px + 1, y) || !in(px, y + 1)) shade -= 3;  // dark lower-right edge
        put(im, px, y, fill.at(shade));
      }

    // the lance: a bright streak under the name, pointed at the right
    ramp_ref lr = ramp(s, pal, "lance", "ramp");
    int ly = ri(num(s, "lance", "row"));
    int lx0 = ri(num(s, "lance", "from")), lx1 = ri(num(s, "lance", "to"));
    for (int px = lx0; px <= lx1; ++px) {
      double f = static_cast<double>(px - lx0) / (lx1 - lx0);
      int half = f > 0.9 ? 0 : 1;
      for (int dy = -half; dy <= half; ++dy) put(im, px, ly + dy, lr.at(4 + 11 * f - std::abs(dy) * 3));
    }
    for (int k = 0; k < 6; ++k) put(im, lx1 - 3 + k / 2, ly - 2 + (k % 2) * 4, lr.at(11));

    // "PRESS ENTER" in the game's own font, with an edge like the game-over lines
    const auto& press = value(s, "press", "text");
    std::string words;
    for (const auto& w : press) words += (words.empty() ? "" : " ") + w;
    int prow = ri(num(s, "press", "row"));
    int px = (320 - static_cast<int>(words.size()) * 8) / 2 + 4;
    font_text(im, font, px + 1, prow + 1, words, u8(colour(s, pal, "press", "edge")));
    font_text(im, font, px, prow, words, u8(colour(s, pal, "press", "colour")));
  }
  return im;
}

}  // namespace art
