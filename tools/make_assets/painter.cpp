// SPDX-License-Identifier: MIT
// The painted pictures: explosions, the three ground strips and the title/backdrop picture.
// Every knob lives in the art sources; this file only knows how to paint with them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

#include "art.h"

namespace art {

namespace {

constexpr double pi = std::numbers::pi;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int rounded(double v) { return static_cast<int>(std::lround(v)); }
// Goes down for negative values too, so -0.2 gives -1 where a plain cast would give 0. Shapes that
// start left of or above the picture need this.
int floored(double v) { return static_cast<int>(std::floor(v)); }
std::uint8_t clamped_byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// Negative values wrap modulo 2^32, which is well defined, so coordinates left of zero can still
// be hashed.
std::uint32_t as_u32(int v) { return static_cast<std::uint32_t>(v); }

// Ordered 4 x 4 dither threshold in [0, 1).
double bayer(int x, int y) {
  // Holds each number from 0 to 15 once, so every threshold is used by exactly one pixel in a 4 x
  // 4 block.
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The mask keeps the index in 0..3 for negative coordinates as well. Results run from 0.03125 to
  // 0.96875.
  return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// A run of neighbouring palette entries used as a scale of shades, with shade 0 at first. Both
// methods hold the shade inside the run, so an extreme value gives an end colour and never one
// from the next ramp.
struct ramp_ref {
  int first = 0;
  int count = 16;
  // With first 32 and count 16, shade 20 is held at 15 and gives entry 47.
  std::uint8_t at(double shade) const {
    return clamped_byte(first + std::clamp(rounded(shade), 0, count - 1));
  }
  // Mixes two neighbouring shades by pixel position. Shade 5.5 is solid 5, 5.25 gives 5 on twelve
  // pixels of sixteen and 4 on the rest, and 5.0 is an even mix of 4 and 5.
  std::uint8_t dithered(double shade, int x, int y) const {
    return clamped_byte(first + std::clamp(floored(shade + bayer(x, y) - 0.5), 0, count - 1));
  }
};

ramp_ref ramp(const settings& s, const palette& pal, const std::string& section, const std::string& key) {
  // Only the first word of the setting is used. It names a ramp of the palette.
  const auto& name = value(s, section, key)[0];
  auto r = pal.ramps.find(name);
  if (r == pal.ramps.end())
    throw art_error(s.file + " [" + section + "] " + key + ": no ramp '" + name + "'");
  return {r->second.first, r->second.second};
}

// Smooth value noise that repeats every `period` pixels (period a multiple of step).
double wrap_noise(double x, int step, int period, std::uint32_t seed) {
  // A whole number of cells must fit the period, otherwise the last cell would not meet the first.
  int cells = period / step;
  double t = x / step;
  // Floor, not a cast, because paint_mountains asks for x = -1 when it measures the slope at the
  // left edge.
  int i = floored(t);
  double f = t - i;
  // The double remainder brings any k into 0..cells - 1. With step 40 and period 320 there are 8
  // cells: -1 becomes 7 and 8 becomes 0, so column 319 blends towards the value at column 0.
  auto cell = [&](int k) { return unit_hash(as_u32(((k % cells) + cells) % cells), seed, 77); };
  double a = cell(i), b = cell(i + 1);
  // Eases in and out: 0.25 becomes 0.156 and 0.5 stays 0.5. The curve is flat at the cell borders,
  // so no crease shows there.
  double sm = f * f * (3 - 2 * f);
  return a + (b - a) * sm;  // 0..1
}

// Ridge height made of noise octaves that all repeat every 320 pixels.
double ridge(double x, std::uint32_t seed, const std::vector<int>& steps) {
  double sum = 0, weight = 0, amp = 1;
  // Each step size adds a layer with half the strength of the one before, so the first sets the
  // broad shape. Every layer has its own seed, or they would repeat the same values at different
  // scales.
  for (std::size_t k = 0; k < steps.size(); ++k) {
    sum += amp * wrap_noise(x, steps[k], 320, seed + as_u32(static_cast<int>(k)) * 101u);
    weight += amp;
    amp *= 0.5;
  }
  // Dividing by the total strength, 1.9375 for five steps, brings the sum back into 0..1. At least
  // one step is needed for that total not to be zero.
  return sum / weight;  // 0..1
}

}  // namespace

// ---- explosions ---------------------------------------------------------------------------------------

namespace {

// One explosion's settings, as its section of blasts.txt gives them.
struct blast_plan {
  int w, h;
  std::uint32_t seed;
  // fire and smoke scale sizes relative to big. heat multiplies the fire's brightness, core is the
  // share of a ball painted at full brightness, and ragged is how far its outline may swing, as a
  // fraction of its radius.
  double fire, heat, core, smoke, ragged;
  int puffs, balls, sparks;
  ramp_ref fire_ramp, smoke_ramp;
  // Added to every smoke shade, so a negative value darkens the smoke.
  double smoke_light;
  double cx, cy, big;  // the centre, and half the smaller side
};

// Smoke puffs first: the fire burns in front of them.
void paint_smoke(image& im, const blast_plan& plan) {
  const double cx = plan.cx, cy = plan.cy, big = plan.big, smoke = plan.smoke;
  const int w = plan.w, h = plan.h, puffs = plan.puffs;
  const std::uint32_t seed = plan.seed;
  const ramp_ref& sr = plan.smoke_ramp;
  for (int p = 0; p < puffs; ++p) {
    // The last argument of unit_hash tells the quantities apart, so angle, distance and radius of
    // one puff are separate numbers although seed and p are the same.
    double a = 2 * pi * unit_hash(seed, as_u32(p), 1);
    // With big 16 and smoke 1 a puff's centre lies between 4 and 11.2 pixels from the middle.
    double d = smoke * big * (0.25 + 0.45 * unit_hash(seed, as_u32(p), 2));
    double pr = big * smoke * (0.30 + 0.22 * unit_hash(seed, as_u32(p), 3));
    double px = cx + d * std::cos(a), py = cy + d * std::sin(a) * 0.9;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx = x - px, dy = y - py;
        double dist = std::sqrt(dx * dx + dy * dy);
        // The limit changes from pixel to pixel between 0.85 and 1.15 of the radius, which breaks
        // the round border into speckles.
        double edge = pr * (0.85 + 0.3 * unit_hash(seed + 9, as_u32(x), as_u32(y)));
        if (dist > edge) continue;
        // 0.5 at the puff's centre, about 0.97 at the upper left rim and about 0.03 at the lower
        // right.
        double lit = 0.5 - 0.5 * (dx + dy) / (pr * 1.5);  // light from the upper left
        // Later puffs paint over earlier ones, so their order in the loop decides which lies in
        // front.
        double shade = 2 + 9 * lit * (1.0 - 0.35 * dist / pr) + plan.smoke_light;
        put(im, x, y, sr.dithered(shade, x, y));
      }
  }
}

// Fireballs: one in the middle and a few around it, with ragged edges.
void paint_fireballs(image& im, const blast_plan& plan) {
  const double cx = plan.cx, cy = plan.cy, big = plan.big, fire = plan.fire, heat = plan.heat,
               core = plan.core, ragged = plan.ragged;
  const int w = plan.w, h = plan.h, balls = plan.balls;
  const std::uint32_t seed = plan.seed;
  const ramp_ref& fr = plan.fire_ramp;
  struct ball {
    double x, y, r;
  };
  std::vector<ball> fb;
  // With fire at 0 there is no middle ball, and the outer ones get radius 0 and fail the edge test
  // below, so only smoke and sparks remain.
  if (fire > 0) fb.push_back({cx, cy, fire * big});
  for (int b = 0; b < balls; ++b) {
    double a = 2 * pi * unit_hash(seed, as_u32(b), 11);
    double d = big * (0.25 + 0.35 * unit_hash(seed, as_u32(b), 12));
    double r = big * fire * (0.35 + 0.3 * unit_hash(seed, as_u32(b), 13));
    fb.push_back({cx + d * std::cos(a), cy + d * std::sin(a), r});
  }
  double ph[3];
  // One set of phases serves all the balls, so they share one outline shape at different sizes.
  for (int k = 0; k < 3; ++k) ph[k] = 2 * pi * unit_hash(seed, as_u32(k), 21);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Depth inside the nearest ball: 1 at a centre, 0 at an edge. Taking the largest value melts
      // overlapping balls together instead of painting one over another.
      double best = 0;
      for (const auto& b : fb) {
        double dx = x - b.x, dy = y - b.y;
        double dist = std::sqrt(dx * dx + dy * dy);
        double a = std::atan2(dy, dx);
        // Whole multiples of the angle meet again after a full turn, so the outline closes without
        // a step. The three weights add up to 2, which the division brings back to -1..1.
        double wob =
            (std::sin(3 * a + ph[0]) + 0.6 * std::sin(5 * a + ph[1]) + 0.4 * std::sin(8 * a + ph[2])) / 2;
        double edge = b.r * (1 + ragged * wob);
        // Keeps tiny balls, and outlines swung down to nothing, out of the division below.
        if (edge <= 0.5) continue;
        best = std::max(best, 1 - dist / edge);
      }
      if (best <= 0) continue;
      double jitter = (unit_hash(seed + 3, as_u32(x), as_u32(y)) - 0.5) * 2.5;
      // With heat 1 this runs from 4 at the edge to 15 at the centre, and the jitter shifts it by
      // up to 1.25 either way.
      double shade = heat * (4 + 11 * best) + jitter;
      // A core of 0.2 gives full brightness wherever best is above 0.8, whatever the heat. It has
      // to follow the line above, which would overwrite it.
      if (best > 1 - core) shade = 15;
      if (shade < 1.5) continue;  // the thinnest edge melts into the smoke
      put(im, x, y, fr.at(shade));
    }
}

// Sparks flying out.
void paint_sparks(image& im, const blast_plan& plan) {
  const double cx = plan.cx, cy = plan.cy, big = plan.big, fire = plan.fire, heat = plan.heat;
  const int sparks = plan.sparks;
  const std::uint32_t seed = plan.seed;
  const ramp_ref& fr = plan.fire_ramp;
  for (int k = 0; k < sparks; ++k) {
    double a = 2 * pi * unit_hash(seed, as_u32(k), 31);
    // A streak starts just outside the main ball: fire 0.8 puts r0 at 0.82 of big.
    double r0 = big * (fire * 0.9 + 0.1), len = 1 + 3 * unit_hash(seed, as_u32(k), 32);
    // The outer end is held one pixel short of big, so a long streak is moved inwards and not cut
    // off.
    double r1 = std::min(big - 1.0, r0 + big * 0.25 * unit_hash(seed, as_u32(k), 33) + len);
    // Half-pixel steps leave no holes in a slanted streak. Some pixels are painted twice, the
    // later and brighter value staying.
    for (double r = r1 - len; r <= r1; r += 0.5) {
      int x = rounded(cx + r * std::cos(a)), y = rounded(cy + r * std::sin(a));
      // Brightest at the outer end and two shades darker for each pixel behind it: with heat 1, 15
      // at the tip and 7 four pixels back.
      put(im, x, y, fr.at(heat * 15 - (r1 - r) * 2));
    }
  }
}

}  // namespace

image paint_blast(const settings& s, const palette& pal, const std::string& sec) {
  blast_plan b{};
  b.w = rounded(number(s, sec, "size", 0));
  b.h = rounded(number(s, sec, "size", 1));
  b.seed = as_u32(rounded(number(s, sec, "seed")));
  b.fire = number(s, sec, "fire");
  b.heat = number(s, sec, "heat");
  b.core = number(s, sec, "core");
  b.smoke = number(s, sec, "smoke");
  b.puffs = rounded(number(s, sec, "puffs"));
  b.balls = rounded(number(s, sec, "balls"));
  b.sparks = rounded(number(s, sec, "sparks"));
  b.ragged = number(s, sec, "ragged");
  b.fire_ramp = ramp(s, pal, sec, "fire_ramp");
  b.smoke_ramp = ramp(s, pal, sec, "smoke_ramp");
  b.smoke_light = number(s, sec, "smoke_light");
  // The centre in pixel coordinates: a width of 32 gives 15.5, between the two middle columns, so
  // both halves match.
  b.cx = (b.w - 1) / 2.0;
  b.cy = (b.h - 1) / 2.0;
  b.big = std::min(b.w, b.h) / 2.0;
  image im = make_image(b.w, b.h);
  // The order is the depth: each painter covers what is already there, so fire hides smoke and
  // sparks lie over both.
  paint_smoke(im, b);
  paint_fireballs(im, b);
  paint_sparks(im, b);
  return im;
}

// ---- ground strips ------------------------------------------------------------------------------------

namespace {

std::vector<int> int_list(const settings& s, const std::string& sec, const std::string& key) {
  std::vector<int> out;
  for (std::size_t i = 0; i < value(s, sec, key).size(); ++i) out.push_back(rounded(number(s, sec, key, i)));
  // The sign is tested first, so the remainder is never taken with zero. A step of 40 passes,
  // while 30 leaves 20 over and is refused.
  for (int v : out)
    if (v <= 0 || 320 % v != 0)
      throw art_error(s.file + " [" + sec + "] " + key + ": every step must divide 320 (seamless strips)");
  return out;
}

// Put a pixel on a strip, wrapping at its width so the strip stays seamless.
void put_wrapped(image& im, int x, int y, std::uint8_t c) { put(im, ((x % im.w) + im.w) % im.w, y, c); }

// An ellipse whose shade runs from lo on the shadowed side to hi on the lit one. It may reach past
// either side of the strip, because its pixels are wrapped.
void shaded_blob(image& im, double bx, double by, double rx, double ry, const ramp_ref& r, double lo,
                 double hi, std::uint32_t seed) {
  // The box is one pixel larger than the ellipse on every side, since the rough edge can lie
  // slightly outside the true radius.
  for (int y = floored(by - ry) - 1; y <= floored(by + ry) + 1; ++y)
    for (int x = floored(bx - rx) - 1; x <= floored(bx + rx) + 1; ++x) {
      double dx = (x - bx) / rx, dy = (y - by) / ry;
      double d = dx * dx + dy * dy;
      // Compared with a squared distance, so 0.875..1.125 here moves the radius by only about six
      // per cent. The mask keeps columns left of zero non-negative.
      double edge = 1 + 0.25 * (unit_hash(seed, as_u32(x & 1023), as_u32(y + 64)) - 0.5);
      if (d > edge) continue;
      // Light falls mainly from above: 0.95 at the top of the blob, 0.05 at the bottom.
      double lit = std::clamp(0.5 - 0.45 * (dx * 0.6 + dy), 0.0, 1.0);
      // The dither uses the unwrapped x. As 320 is a multiple of 4, the pattern still continues
      // across the seam.
      put_wrapped(im, x, y, r.dithered(lo + (hi - lo) * lit, x, y));
    }
}

// What every part of one strip is painted from: its settings, its land ramp
// and the land's top row in every column.
struct strip_plan {
  // References, so a plan must not outlive the settings, palette and name it was made from.
  // paint_strip keeps it as a local.
  const settings& s;
  const palette& pal;
  const std::string& sec;
  int h;
  std::uint32_t seed;
  ramp_ref land;
  double top_shade;
  double bottom_shade;
  // Filled last, because land_top itself reads the plan. It holds 320 rows counted from the top of
  // the picture, so a smaller number means higher land.
  std::vector<int> top;
  // For columns that may lie outside the strip: -1 reads column 319 and 325 reads column 5.
  int top_at(int x) const { return top[static_cast<std::size_t>(((x % 320) + 320) % 320)]; }
};

// The land's top row in each column: noise ridges, on a forest with round
// tree crowns along them.
std::vector<int> land_top(const strip_plan& p, bool forest) {
  const auto& s = p.s;
  const auto& sec = p.sec;
  // Heights are counted up from the strip's bottom, unlike the rows in top.
  double low = number(s, sec, "land_height", 0), high = number(s, sec, "land_height", 1);
  auto steps = int_list(s, sec, "ridge_steps");
  double contrast = number(s, sec, "ridge_contrast");
  std::vector<int> top(320);
  for (int x = 0; x < 320; ++x) {
    // Stretches the noise about its middle: with contrast 2, 0.7 becomes 0.9 and 0.8 is cut off at
    // 1, which makes flat hilltops.
    double r = std::clamp((ridge(x, p.seed, steps) - 0.5) * contrast + 0.5, 0.0, 1.0);
    // A height of 12 on a strip 40 rows high puts the top at row 28, leaving rows 28 to 39 as
    // land.
    top[static_cast<std::size_t>(x)] = p.h - rounded(low + (high - low) * r);
  }
  if (!forest) return top;
  int spacing = rounded(number(s, sec, "tree_spacing"));
  // tree_spacing is the loop's stride, so it has to round to at least 1.
  for (int t = 0; t < 320; t += spacing) {
    // The shift stays below the spacing, so trees keep their order and do not form visible
    // columns.
    int tx = t + rounded(unit_hash(p.seed, as_u32(t), 5) * (spacing - 2));
    double tr =
        number(s, sec, "tree_size", 0) + unit_hash(p.seed, as_u32(t), 6) * number(s, sec, "tree_size", 1);
    // Read after earlier trees have raised the line, so a tree that overlaps its neighbour's crown
    // stands on that crown.
    int base = top[static_cast<std::size_t>(((tx % 320) + 320) % 320)];
    for (int x = floored(tx - tr); x <= rounded(tx + tr); ++x) {
      double dx = (x - tx) / tr;
      if (std::abs(dx) > 1) continue;
      // A half ellipse 1.3 times as tall as its radius: radius 10 lifts the middle to base - 12,
      // falling to the base at the sides.
      int crown = base - rounded(tr * std::sqrt(1 - dx * dx) * 1.3) + 1;
      auto& tp = top[static_cast<std::size_t>(((x % 320) + 320) % 320)];
      // The minimum lets a crown raise the line but never lower it, and the inner limit stops it
      // at row 0.
      tp = std::min(tp, std::max(crown, 0));
    }
  }
  return top;
}

// The land body: vertical shading, dithered, rim light along the top edge.
void paint_land(image& im, const strip_plan& p) {
  double rim = number(p.s, p.sec, "rim");
  for (int x = 0; x < 320; ++x) {
    int t = p.top[static_cast<std::size_t>(x)];
    // Land taller than the strip has a negative top, so painting starts at row 0 while depth below
    // is still measured from t.
    for (int y = std::max(t, 0); y < p.h; ++y) {
      double depth = static_cast<double>(y - t) / std::max(1, p.h - t);
      // The root makes most of the change happen near the top: a quarter of the way down, the
      // shade is already halfway to bottom_shade.
      double shade = p.top_shade + (p.bottom_shade - p.top_shade) * std::sqrt(depth);
      // Moving the noise seven columns for each row slants the grain. It still repeats every 320,
      // so both ends of the strip match.
      double grain = (wrap_noise(x * 1.0 + y * 7.0, 4, 320, p.seed + 17) - 0.5) * number(p.s, p.sec, "grain");
      shade += grain;
      // The extra light fades row by row: a rim of 3 gives full, two thirds and one third. With a
      // rim of 0 the test fails at once and the division is not reached.
      if (y - t < rim) shade += number(p.s, p.sec, "rim_light") * (1 - (y - t) / rim);
      // Written straight into the array, which relies on the image being exactly 320 wide and on
      // both loops staying inside it.
      im.px[static_cast<std::size_t>(y * 320 + x)] = p.land.dithered(shade, x, y);
    }
  }
}

// Warm lights of a few far houses in the forest.
void paint_house_lights(image& im, const strip_plan& p) {
  int lights = rounded(number(p.s, p.sec, "lights"));
  int lc = colour(p.s, p.pal, p.sec, "light_colour");
  for (int k = 0; k < lights; ++k) {
    int x = rounded(unit_hash(p.seed, as_u32(k), 40) * 319);
    // Three to seven rows below the tree line, so a light shows among the trees and not against
    // the sky.
    int y = p.top[static_cast<std::size_t>(x)] + 3 + rounded(unit_hash(p.seed, as_u32(k), 41) * 4);
    if (y < p.h - 1) put_wrapped(im, x, y, clamped_byte(lc));
    // About half the houses get a second light two columns on, wrapped if it passes the right
    // edge.
    if (unit_hash(p.seed, as_u32(k), 42) < 0.5 && y < p.h - 1) put_wrapped(im, x + 2, y, clamped_byte(lc));
  }
}

// The meadow's dirt track: first row and height.
struct track {
  int y;
  int h;
};

// A winding dirt track near the bottom.
void paint_track(image& im, const strip_plan& p, track path) {
  ramp_ref dirt = ramp(p.s, p.pal, p.sec, "path_ramp");
  for (int x = 0; x < 320; ++x) {
    // The track swings up to three rows up or down. The noise repeats at 320, so the track meets
    // itself at the seam.
    int wob = rounded(2 * (wrap_noise(x, 40, 320, p.seed + 50) - 0.5) * 3);
    for (int y = path.y + wob; y < path.y + wob + path.h; ++y) {
      // 0 in the middle row and close to 1 at the borders: for a height of 5 the outer rows give 2
      // / 2.5 = 0.8, which darkens them by 2.4 shades.
      double e = std::abs((y - (path.y + wob)) - (path.h - 1) / 2.0) / (path.h / 2.0);
      double shade = 8 - 3 * e + (unit_hash(p.seed + 51, as_u32(x), as_u32(y)) - 0.5) * 3;
      put_wrapped(im, x, y, dirt.dithered(shade, x, y));
    }
    // Roughly one column in eight gets a light pebble in the track's second row.
    if (unit_hash(p.seed + 52, as_u32(x), 0) < 0.12) put_wrapped(im, x, path.y + wob + 1, dirt.at(12));
  }
}

// Bushes along the meadow's top edge.
void paint_bushes(image& im, const strip_plan& p) {
  ramp_ref bush = ramp(p.s, p.pal, p.sec, "bush_ramp");
  int bushes = rounded(number(p.s, p.sec, "bushes"));
  for (int k = 0; k < bushes; ++k) {
    // Even spacing with a shift of up to 12 pixels. The last bush can therefore start beyond
    // column 319, so its ground row is read through top_at.
    double bx = 320.0 * k / bushes + unit_hash(p.seed, as_u32(k), 60) * 12;
    double r = 3 + unit_hash(p.seed, as_u32(k), 61) * 3;
    // The centre sits half a radius below the ground line, so a bush looks rooted: with r 4 it
    // lies two rows down and about two rows show above.
    double by = p.top_at(rounded(bx)) + r * 0.5;
    shaded_blob(im, bx, by, r * 1.3, r, bush, 2, 9, p.seed + as_u32(k));
    // A smaller, slightly lighter blob overlaps the first on the right, with another seed so that
    // its edge differs.
    shaded_blob(im, bx + r, by + 1, r * 0.9, r * 0.8, bush, 3, 10, p.seed + as_u32(k) + 7);
  }
}

// Rocks in the grass, each with its shadow.
void paint_rocks(image& im, const strip_plan& p, track path) {
  ramp_ref rock = ramp(p.s, p.pal, p.sec, "rock_ramp");
  int rocks = rounded(number(p.s, p.sec, "rocks"));
  for (int k = 0; k < rocks; ++k) {
    double bx = unit_hash(p.seed, as_u32(k), 70) * 320;
    // Places a rock between two rows below the track's base position and two rows above the
    // strip's bottom.
    double by = path.y + path.h + 2 + unit_hash(p.seed, as_u32(k), 71) * (p.h - path.y - path.h - 4);
    // About two rocks in five are moved up into the grass between the land's edge and the track
    // instead.
    if (unit_hash(p.seed, as_u32(k), 74) < 0.4)
      by = p.top[static_cast<std::size_t>(rounded(bx) % 320)] + 8 +
           unit_hash(p.seed, as_u32(k), 75) * (path.y - p.top[0] - 10);
    double r = 1.5 + unit_hash(p.seed, as_u32(k), 72) * 3;
    shaded_blob(im, bx, by, r * 1.5, r, rock, number(p.s, p.sec, "rock_shades", 0),
                number(p.s, p.sec, "rock_shades", 1), p.seed + 300 + as_u32(k));
    // The shadow is one row just under the rock, nearly as wide, in the dark end of the land's
    // ramp.
    for (int x = floored(bx - r * 1.4); x <= rounded(bx + r * 1.4); ++x)
      put_wrapped(im, x, rounded(by + r) + 1, p.land.at(p.bottom_shade - 1));
  }
}

// Grass blades, flowers, and tufts sticking above the ground line.
void paint_grass(image& im, const strip_plan& p, track path) {
  int blades = rounded(number(p.s, p.sec, "blades"));
  for (int k = 0; k < blades; ++k) {
    int x = rounded(unit_hash(p.seed, as_u32(k), 80) * 319);
    int y = rounded(std::max(0, p.top[static_cast<std::size_t>(x)]) +
                    unit_hash(p.seed, as_u32(k), 81) * (p.h - 1));
    int len = 1 + rounded(unit_hash(p.seed, as_u32(k), 82) * 2);
    // A blade grows upwards from y and loses half a shade per pixel, so its foot is the brightest
    // part.
    for (int j = 0; j < len; ++j) put_wrapped(im, x, y - j, p.land.at(p.top_shade + 2 - j * 0.5));
    // A dark pixel under the foot sets the blade off from the grass around it.
    put_wrapped(im, x, y + 1, p.land.at(p.bottom_shade));
  }
  int flowers = rounded(number(p.s, p.sec, "flowers"));
  for (int k = 0; k < flowers; ++k) {
    int x = rounded(unit_hash(p.seed, as_u32(k), 90) * 319);
    int t = std::max(0, p.top[static_cast<std::size_t>(x)]);
    // Runs from three rows below the land's edge to the row just above the track's base position.
    int y = t + 3 + rounded(unit_hash(p.seed, as_u32(k), 91) * (path.y - t - 4));
    // Flowers alternate between the colours at positions 0 and 2 of the setting.
    int fc = colour(p.s, p.pal, p.sec, "flower_colours", (k % 2) * 2);
    put_wrapped(im, x, y, clamped_byte(fc));
  }
  // One chance in every three columns, shifted by up to two. Column 318 can become 320, hence the
  // remainder below.
  for (int x = 0; x < 320; x += 3) {
    int xx = x + rounded(unit_hash(p.seed, as_u32(x), 95) * 2);
    int t = p.top[static_cast<std::size_t>(xx % 320)];
    // A tuft sits one row above the land, so a column whose land already reaches row 0 has no room
    // for one.
    if (t > 0 && unit_hash(p.seed, as_u32(x), 96) < 0.6)
      put_wrapped(im, xx, t - 1, p.land.at(p.top_shade + 1));
  }
}

}  // namespace

image paint_strip(const settings& s, const palette& pal, const std::string& sec) {
  const std::string style = value(s, sec, "style")[0];
  // The values follow the order of the fields in strip_plan. top stays empty until land_top has
  // read the rest.
  strip_plan p{s,
               pal,
               sec,
               rounded(number(s, sec, "height")),
               as_u32(rounded(number(s, sec, "seed"))),
               ramp(s, pal, sec, "land_ramp"),
               number(s, sec, "land_shade", 0),
               number(s, sec, "land_shade", 1),
               {}};
  // The backdrop fills the whole strip first and remains visible above the land. It must not be
  // transparent, since check_sprite refuses strips holding colour 0.
  image im = make_image(320, p.h, clamped_byte(colour(s, pal, sec, "backdrop")));
  p.top = land_top(p, style == "forest");
  paint_land(im, p);
  // A style other than forest or meadow gets bare land, without an error.
  if (style == "forest") paint_house_lights(im, p);
  if (style == "meadow") {
    const track path{rounded(number(s, sec, "path_row", 0)), rounded(number(s, sec, "path_row", 1))};
    // Each step paints over the one before: bushes can cover the track, and grass and flowers come
    // last, over the rocks.
    paint_track(im, p, path);
    paint_bushes(im, p);
    paint_rocks(im, p, path);
    paint_grass(im, p, path);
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
  // 0 means no letter has been opened yet, so rows found at that point are refused.
  char cur = 0;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // The blank is what tells a comment from a row beginning with a filled pixel. Trailing blanks
    // are already gone, so a line with only a hash counts as a row one pixel wide.
    if (line.empty() || line.rfind("# ", 0) == 0) continue;  // a comment: hash and a blank
    if (line.rfind("letter ", 0) == 0 && line.size() == 8) {
      cur = line[7];
      // Creates the entry even if no rows follow. paint_name treats such an empty letter like a
      // missing one.
      out[cur];
      continue;
    }
    if (!cur) throw art_error(path + ":" + std::to_string(n) + ": rows before the first 'letter X'");
    for (char c : line)
      if (c != '#' && c != '.')
        throw art_error(path + ":" + std::to_string(n) + ": only '#' and '.' in a letter");
    auto& l = out[cur];
    // The first row sets the width, and paint_name relies on it when it indexes every row up to
    // that width.
    if (!l.rows.empty() && l.rows[0].size() != line.size())
      throw art_error(path + ":" + std::to_string(n) + ": rows of one letter must be equally wide");
    l.rows.push_back(line);
  }
  return out;
}

// Sky: colour stops, dithered between neighbouring shades.
void paint_sky(image& im, const settings& s, const palette& pal, int horizon) {
  ramp_ref sky = ramp(s, pal, "sky", "ramp");
  const auto& stops = value(s, "sky", "stops");
  // At least two stops, each a row and a shade. They should be listed from the top down, as the
  // loop below lets later pairs override earlier ones.
  if (stops.size() < 4 || stops.size() % 2) throw art_error(s.file + " [sky] stops: pairs of ROW SHADE");
  for (int y = 0; y < horizon; ++y) {
    // Rows above the first stop keep the first stop's shade.
    double shade = number(s, "sky", "stops", 1);
    for (std::size_t k = 0; k + 3 < stops.size(); k += 2) {
      double y0 = number(s, "sky", "stops", k), y1 = number(s, "sky", "stops", k + 2);
      if (y >= y0 && y <= y1) {
        // With stops at row 0 shade 2 and row 100 shade 12, row 50 gets shade 7. Two stops on the
        // same row divide by 1, not by 0.
        double f = (y - y0) / std::max(1.0, y1 - y0);
        shade = number(s, "sky", "stops", k + 1) +
                f * (number(s, "sky", "stops", k + 3) - number(s, "sky", "stops", k + 1));
      }
      // Below this pair its lower shade is carried on, until a later pair replaces it or the sky
      // ends.
      if (y > y1) shade = number(s, "sky", "stops", k + 3);
    }
    for (int x = 0; x < 320; ++x) put(im, x, y, sky.dithered(shade, x, y));
  }
}

// Stars, kept out of the corners where the heads-up display sits.
void paint_stars(image& im, const settings& s, const palette& pal) {
  ramp_ref st = ramp(s, pal, "stars", "ramp");
  int count = rounded(number(s, "stars", "count"));
  int last = rounded(number(s, "stars", "last_row"));
  std::uint32_t seed = as_u32(rounded(number(s, "stars", "seed")));
  for (int k = 0; k < count; ++k) {
    int x = rounded(unit_hash(seed, as_u32(k), 1) * 319);
    // The power crowds stars towards the top: a draw of 0.5 lands at about 0.38 of last.
    int y = rounded(std::pow(unit_hash(seed, as_u32(k), 2), 1.4) * last);
    // A star falling here is dropped, not moved. The others are hashed from their own k, so
    // changing these limits does not shift them.
    if (x >= 4 && x <= 136 && y <= 24) continue;
    if (x >= 248 && y <= 20) continue;
    double b = unit_hash(seed, as_u32(k), 3);
    double fade = 1.0 - static_cast<double>(y) / (last + 10);
    // Squaring b keeps most stars dim, a draw of 0.5 going only a quarter of the way to bright.
    // fade weakens them further towards the horizon.
    double shade =
        number(s, "stars", "dim") + b * b * (number(s, "stars", "bright") - number(s, "stars", "dim")) * fade;
    put(im, x, y, st.at(shade));
    if (b > 0.93) {  // a few with a little glint
      put(im, x - 1, y, st.at(shade - 5));
      put(im, x + 1, y, st.at(shade - 5));
      put(im, x, y - 1, st.at(shade - 5));
      put(im, x, y + 1, st.at(shade - 5));
    }
  }
}

// A ringed planet.
void paint_planet(image& im, const settings& s, const palette& pal) {
  ramp_ref pr = ramp(s, pal, "planet", "ramp");
  ramp_ref rr = ramp(s, pal, "planet", "ring_ramp");
  double cx = number(s, "planet", "centre", 0), cy = number(s, "planet", "centre", 1),
         r = number(s, "planet", "radius");
  double lx = number(s, "planet", "light", 0), ly = number(s, "planet", "light", 1),
         lz = number(s, "planet", "light", 2);
  // Brings the light direction to length 1, which the cosine below depends on. The three numbers
  // must not all be zero.
  double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ll;
  ly /= ll;
  lz /= ll;
  double tilt = number(s, "planet", "ring_tilt");
  // The ring's radii are given as multiples of the planet's radius.
  double rin = number(s, "planet", "ring", 0) * r, rout = number(s, "planet", "ring", 1) * r;
  double dark = number(s, "planet", "shades", 0), light = number(s, "planet", "shades", 1);
  // Paints one pixel of either the far or the near half of the ring, so the globe can be drawn
  // between the two calls.
  auto ring_at = [&](int x, int y, bool front) {
    double dx = x - cx, dy = y - cy;
    // the ring plane seen at an angle: squash y, tilt a little
    double rx = dx * std::cos(tilt) + dy * std::sin(tilt);
    // Dividing by the squash undoes the flattening, so the ellipse can be tested as a circle: with
    // 0.25, a point 5 rows off the axis counts as 20 away.
    double ry = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / number(s, "planet", "ring_squash");
    double d = std::sqrt(rx * rx + ry * ry);
    if (d < rin || d > rout) return;
    // The half below the ring's axis is the near one.
    if (front != (ry > 0)) return;
    double band = (d - rin) / (rout - rin);
    double shade = number(s, "planet", "ring_shades", 0) +
                   (number(s, "planet", "ring_shades", 1) - number(s, "planet", "ring_shades", 0)) *
                       (0.5 + 0.5 * std::sin(band * 9.0));
    if (band > 0.55 && band < 0.62) return;  // the gap in the ring
    put(im, x, y, rr.dithered(shade + (rx > 0 ? 1.0 : -1.0), x, y));
  };
  int x0 = floored(cx - rout - 2), x1 = rounded(cx + rout + 2), y0 = floored(cy - rout),
      y1 = rounded(cy + rout);
  // Far half, globe, near half: this order alone makes the ring pass behind the planet and then in
  // front of it.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) ring_at(x, y, false);
  for (int y = floored(cy - r) - 1; y <= rounded(cy + r) + 1; ++y)
    for (int x = floored(cx - r) - 1; x <= rounded(cx + r) + 1; ++x) {
      double dx = (x - cx) / r, dy = (y - cy) / r;
      double d2 = dx * dx + dy * dy;
      if (d2 > 1) continue;
      // The height of the sphere above this pixel. Together dx, dy and dz form the unit normal of
      // its surface.
      double dz = std::sqrt(1 - d2);
      // The cosine between surface and light, held at 0 so the night side stays at the dark shade.
      double lam = std::max(0.0, dx * lx + dy * ly + dz * lz);
      double bandk = std::sin((dy * 6.0 + 0.35 * std::sin(dx * 5.0)) * pi) * 0.9;  // cloud bands
      // The cloud bands are scaled by the light as well, so they fade out towards the night side.
      double shade = dark + (light - dark) * lam + bandk * lam;
      if (d2 > 0.86 && lam > 0.05) shade += 1.0;  // thin air at the rim
      put(im, x, y, pr.dithered(shade, x, y));
    }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) ring_at(x, y, true);
}

// A small crescent moon.
void paint_moon(image& im, const settings& s, const palette& pal) {
  ramp_ref mr = ramp(s, pal, "moon", "ramp");
  double cx = number(s, "moon", "centre", 0), cy = number(s, "moon", "centre", 1),
         r = number(s, "moon", "radius");
  double sx = number(s, "moon", "shadow", 0), sy = number(s, "moon", "shadow", 1);
  for (int y = floored(cy - r) - 1; y <= rounded(cy + r) + 1; ++y)
    for (int x = floored(cx - r) - 1; x <= rounded(cx + r) + 1; ++x) {
      double d = std::hypot(x - cx, y - cy);
      if (d > r) continue;
      // The distance from a second disc of the same radius, moved by the shadow setting. What it
      // covers is left unpainted, and the rest is the crescent.
      double ds = std::hypot(x - cx - sx, y - cy - sy);
      if (ds < r) continue;
      double shade =
          number(s, "moon", "shades", 0) + (number(s, "moon", "shades", 1) - number(s, "moon", "shades", 0)) *
                                               std::min(1.0, (ds - r) / (r * 0.5));
      put(im, x, y, mr.dithered(shade, x, y));
    }
}

// Long thin clouds lit from below by the low sun, over the sky alone.
void paint_clouds(image& im, const settings& s, const palette& pal) {
  ramp_ref sky = ramp(s, pal, "sky", "ramp");
  int count = rounded(number(s, "clouds", "count"));
  std::uint32_t seed = as_u32(rounded(number(s, "clouds", "seed")));
  double r0 = number(s, "clouds", "rows", 0), r1 = number(s, "clouds", "rows", 1);
  double lift = number(s, "clouds", "lift");
  for (int k = 0; k < count; ++k) {
    double cx = unit_hash(seed, as_u32(k), 1) * 320;
    double cy = r0 + unit_hash(seed, as_u32(k), 2) * (r1 - r0);
    double len =
        number(s, "clouds", "length", 0) + unit_hash(seed, as_u32(k), 3) * number(s, "clouds", "length", 1);
    double th = 1.2 + unit_hash(seed, as_u32(k), 4) * 1.8;
    for (int y = floored(cy - th) - 1; y <= rounded(cy + th) + 1; ++y)
      for (int x = floored(cx - len); x <= rounded(cx + len); ++x) {
        double dx = (x - cx) / len, dy = (y - cy) / th;
        // The sine makes the cloud thicker and thinner along its length, so its outline is not a
        // plain ellipse.
        double d = dx * dx + dy * dy * (1 + 0.6 * std::sin(x * 0.21 + k));
        if (d > 1) continue;
        int xx = ((x % 320) + 320) % 320;
        // Looks at what is already painted and changes only colours of the sky ramp. That is why
        // clouds come after the stars, planet and moon, which stay in front when their ramps
        // differ from the sky's.
        std::uint8_t under = get(im, xx, y);
        int first = sky.first;
        if (under < first || under >= first + sky.count) continue;
        double base = under - first;
        double add = lift * (1 - d) + (dy > 0.2 ? 1.0 : 0.0);
        // Lightens the shade found there and does not set a fixed one, so the sky's gradient shows
        // through and crossing clouds add up.
        put(im, xx, y, sky.dithered(base + add, xx, y));
      }
  }
}

// Far mountains along the horizon, two ranges.
void paint_mountains(image& im, const settings& s, const palette& pal, int horizon) {
  // The far range is painted first, so the near one hides its foot.
  for (const char* range : {"far_range", "near_range"}) {
    ramp_ref mr = ramp(s, pal, range, "ramp");
    std::uint32_t seed = as_u32(rounded(number(s, range, "seed")));
    double lo = number(s, range, "height", 0), hi = number(s, range, "height", 1);
    double top_shade = number(s, range, "shades", 0), bottom_shade = number(s, range, "shades", 1);
    double snow = number(s, range, "snow");
    for (int x = 0; x < 320; ++x) {
      double r = ridge(x, seed, {80, 40, 20, 10, 5});
      // Folds the noise at its middle: 0.5 becomes a peak of 1, 0.7 becomes 0.6, and both 0 and 1
      // become valleys.
      r = 1 - std::abs(2 * r - 1);  // sharper peaks
      int t = horizon - rounded(lo + (hi - lo) * r);
      for (int y = t; y < horizon; ++y) {
        double depth = static_cast<double>(y - t) / std::max(1, horizon - t);
        double shade = top_shade + (bottom_shade - top_shade) * depth;
        // the lit slope faces the sunset on the right
        double slope = ridge(x + 1, seed, {80, 40, 20, 10, 5}) - ridge(x - 1, seed, {80, 40, 20, 10, 5});
        // The slope can shift the shade by one step at most, and its effect fades to nothing at
        // the horizon.
        shade += std::clamp(-slope * 60, -1.0, 1.0) * (1 - depth);
        // Snow lies on the top two rows, and only in columns whose peak value is above the snow
        // setting.
        if (y - t < 2 && hi - lo > 0 && r > snow) shade += 3;
        put(im, x, y, mr.dithered(shade, x, y));
      }
    }
  }
}

// Below the horizon: still water that mirrors the sky, darker further down.
void paint_water(image& im, const settings& s, const palette& pal, int horizon) {
  ramp_ref wr = ramp(s, pal, "water", "ramp");
  double w0 = number(s, "water", "shades", 0), w1 = number(s, "water", "shades", 1);
  std::uint32_t seed = as_u32(rounded(number(s, "water", "seed")));
  for (int y = horizon; y < 200; ++y) {
    // 0 at the horizon and 1 on the last row. The horizon has to lie above row 199 for the divisor
    // to be positive.
    double f = static_cast<double>(y - horizon) / (199 - horizon);
    for (int x = 0; x < 320; ++x) {
      double wave =
          std::sin(x * 0.09 + y * 0.7) * 0.6 + (unit_hash(seed, as_u32(x / 6), as_u32(y)) - 0.5) * 1.2;
      // The waves weaken with f and vanish on the last row, while the root brings in the lower
      // shade quickly below the horizon.
      double shade = w0 + (w1 - w0) * std::sqrt(f) + wave * (1 - f);
      put(im, x, y, wr.dithered(shade, x, y));
    }
  }
  int glints = rounded(number(s, "water", "glints"));
  int gc = colour(s, pal, "water", "glint_colour");
  for (int k = 0; k < glints; ++k) {
    // Starting at 310 at most, with a length of 8 at most, a glint ends by column 317 and is not
    // cut at the right edge.
    int x = rounded(unit_hash(seed, as_u32(k), 5) * 310);
    // Squaring gathers the glints near the horizon: a draw of 0.5 gives 15 rows down, not 30.
    int y = horizon + 1 + rounded(std::pow(unit_hash(seed, as_u32(k), 6), 2.0) * 60);
    int len = 2 + rounded(unit_hash(seed, as_u32(k), 7) * 6);
    for (int i = 0; i < len; ++i) put(im, x + i, y, clamped_byte(gc));
  }
}

// The name of the game, in big slanted letters with a bevel, outline and shadow.
void paint_name(image& im, const settings& s, const palette& pal, const std::string& art_dir) {
  auto letters = read_letters(art_dir + "/" + value(s, "title", "letters")[0]);
  // Only the first word of the setting is used, so the name is a single word.
  std::string text = value(s, "title", "text")[0];
  int scale = rounded(number(s, "title", "scale"));
  int gap = rounded(number(s, "title", "gap"));
  int top = rounded(number(s, "title", "top"));
  // The number of rows for one column of lean: with 4, the letters move one column left every four
  // rows.
  double slant = number(s, "title", "slant");
  ramp_ref fill = ramp(s, pal, "title", "fill_ramp");
  int outline = colour(s, pal, "title", "outline");
  int shadow = colour(s, pal, "title", "shadow");
  double f0 = number(s, "title", "fill_shades", 0), f1 = number(s, "title", "fill_shades", 1);
  // This first pass measures the name and refuses any letter without rows, so the drawing pass can
  // look letters up without checking again.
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
  // Centres the slanted block by its top row, the one farthest right. Width 200, height 40 and
  // slant 4 lean by 10, so left is 65, the bottom starts near 55 and the margins stay even.
  int left = (320 - width - rounded(height / slant)) / 2 + rounded(height / slant);
  // All the letters share one mask, so shadow and outline never cover part of a neighbouring
  // letter.
  image mask = make_image(320, 200);
  int x = left;
  for (char c : text) {
    const auto& l = letters[c];
    // Dividing by scale turns each source pixel into a square block. Shorter letters hang from the
    // top row, as each uses its own number of rows.
    for (int j = 0; j < static_cast<int>(l.rows.size()) * scale; ++j)
      for (int i = 0; i < static_cast<int>(l.rows[0].size()) * scale; ++i)
        if (l.rows[static_cast<std::size_t>(j / scale)][static_cast<std::size_t>(i / scale)] == '#')
          put(mask, x + i - rounded(j / slant), top + j, 1);
    x += static_cast<int>(l.rows[0].size()) * scale + gap;
  }
  auto in = [&](int px, int py) { return get(mask, px, py) != 0; };
  for (int y = 0; y < 200; ++y)  // shadow, then outline, then the fill
    for (int px = 0; px < 320; ++px)
      if (!in(px, y) && (in(px - 3, y - 3) || in(px - 2, y - 3) || in(px - 3, y - 2)))
        put(im, px, y, clamped_byte(shadow));
  // Painted after the shadow so that it covers the shadow where they meet. The diagonal test
  // thickens the outline at the upper left.
  for (int y = 0; y < 200; ++y)
    for (int px = 0; px < 320; ++px)
      if (!in(px, y) &&
          (in(px - 1, y) || in(px + 1, y) || in(px, y - 1) || in(px, y + 1) || in(px + 1, y + 1)))
        put(im, px, y, clamped_byte(outline));
  for (int y = 0; y < 200; ++y)
    for (int px = 0; px < 320; ++px) {
      if (!in(px, y)) continue;
      double f = static_cast<double>(y - top) / std::max(1, height - 1);
      double shade = f0 + (f1 - f0) * f;
      // Must come before the edge tests, which then still lighten or darken this band. A pixel on
      // both kinds of edge gets +3 and -3 and keeps its shade.
      if (f > 0.45 && f < 0.55) shade = f0 - 1;          // the chrome horizon line across the letters
      if (!in(px - 1, y) || !in(px, y - 1)) shade += 3;  // lit upper-left edge
      if (!in(px + 1, y) || !in(px, y + 1)) shade -= 3;  // dark lower-right edge
      put(im, px, y, fill.at(shade));
    }
}

// The lance: a bright streak under the name, pointed at the right.
void paint_lance(image& im, const settings& s, const palette& pal) {
  ramp_ref lr = ramp(s, pal, "lance", "ramp");
  int ly = rounded(number(s, "lance", "row"));
  int lx0 = rounded(number(s, "lance", "from")), lx1 = rounded(number(s, "lance", "to"));
  for (int px = lx0; px <= lx1; ++px) {
    // 0 at the tail and 1 at the tip. "to" has to be larger than "from" for this division to work.
    double f = static_cast<double>(px - lx0) / (lx1 - lx0);
    // The streak is three rows thick for nine tenths of its length, then one row, which forms the
    // point.
    int half = f > 0.9 ? 0 : 1;
    // Shade 4 at the tail rises to 15 at the tip, and the outer rows are three shades darker than
    // the middle one.
    for (int dy = -half; dy <= half; ++dy) put(im, px, ly + dy, lr.at(4 + 11 * f - std::abs(dy) * 3));
  }
  // Two dashes of three pixels, two rows above and two rows below the point: k / 2 picks the
  // column, k % 2 the row.
  for (int k = 0; k < 6; ++k) put(im, lx1 - 3 + k / 2, ly - 2 + (k % 2) * 4, lr.at(11));
}

// "PRESS ENTER" in the game's own font, with an edge like the game-over lines.
void paint_press(image& im, const settings& s, const palette& pal, const font_bytes& font) {
  const auto& press = value(s, "press", "text");
  std::string words;
  // The setting arrives split into words, so they are joined again with single blanks.
  for (const auto& w : press) words += (words.empty() ? "" : " ") + w;
  int prow = rounded(number(s, "press", "row"));
  // Each character is 8 pixels wide: 11 characters take 88, so the text starts at (320 - 88) / 2 +
  // 4 = 120.
  int px = (320 - static_cast<int>(words.size()) * 8) / 2 + 4;
  // The edge is the same text one pixel right and down. It goes first so that the text covers all
  // but its rim.
  font_text(im, font, px + 1, prow + 1, words, clamped_byte(colour(s, pal, "press", "edge")));
  font_text(im, font, px, prow, words, clamped_byte(colour(s, pal, "press", "colour")));
}

}  // namespace

image paint_picture(const settings& s, const palette& pal, const std::string& art_dir,
                    const font_bytes& font) {
  image im = make_image(320, 200);
  const int horizon = rounded(number(s, "sky", "horizon"));  // first row hidden by the ground during play
  // The calls run from back to front and each covers the last. The sky must exist before the
  // clouds, which recolour it, while mountains and water then hide whatever reaches too low.
  paint_sky(im, s, pal, horizon);
  paint_stars(im, s, pal);
  paint_planet(im, s, pal);
  paint_moon(im, s, pal);
  paint_clouds(im, s, pal);
  paint_mountains(im, s, pal, horizon);
  paint_water(im, s, pal, horizon);
  // The lettering comes after the whole scene, so nothing is painted over it except the lance and
  // the press line.
  paint_name(im, s, pal, art_dir);
  paint_lance(im, s, pal);
  paint_press(im, s, pal, font);
  return im;
}

}  // namespace art
