// SPDX-License-Identifier: MIT
// The contrast check: can a player tell every moving sprite apart from every
// band of the play background it can fly over?
//
// The play background is the picture with the three strips over it (rows 127
// to 198), cut into horizontal bands. A band's colours are those that cover at
// least kCoverShare of it; the strips scroll, so a band's colours are the same
// wherever along it a sprite flies. A sprite's pixel is seen in a band when its
// colour lies at least kSeenDistance (CIE76 delta E, on the colours as the
// display shows them) from every colour of the band. A sprite is read by its
// shape, so the figure of a sprite in a band is the share of its rim (the
// opaque pixels next to a transparent one) that shows there: a rim pixel
// shows when it or an opaque pixel right next to it is seen. A dark outline
// over the night sky thus counts as shown where the hull inside it is bright.
// The check fails when a sprite's worst band gives less than kThreshold.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "art.h"
#include "base/say.h"
#include "graphics/strips.h"

namespace art {

namespace {

namespace fs = std::filesystem;
using namespace skylance;

constexpr double kCoverShare = 0.03;
constexpr double kSeenDistance = 25.0;
constexpr double kThreshold = 0.60;

struct lab {
  double l, a, b;
};

// A palette entry as the display shows it (6 bits a component, widened), in CIELAB.
lab shown_lab(const std::array<std::uint8_t, 3>& rgb8) {
  double lin[3];
  for (std::size_t k = 0; k < 3; ++k) {
    const int v = rgb8[k] >> 2;
    const double c = ((v << 2) | (v >> 4)) / 255.0;
    lin[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  const double x = (0.4124 * lin[0] + 0.3576 * lin[1] + 0.1805 * lin[2]) / 0.95047;
  const double y = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  const double z = (0.0193 * lin[0] + 0.1192 * lin[1] + 0.9505 * lin[2]) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double distance(const lab& p, const lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// The sprites that move in play, and the rows they can cover: the craft is
// kept on the screen; enemies, every shot and the boss reach the whole height
// (they drift, or start from a craft that does); capsules start at rows 10 to
// 159, or where the boss's wreck was.
struct mover {
  int n;
  const char* role;
  int first_row, last_row;
};
constexpr mover kMovers[] = {
    {kPlayerSprite, "craft", 0, 198},
    {1, "enemy 1", 0, 199},
    {2, "enemy 2", 0, 199},
    {3, "enemy 3", 0, 199},
    {4, "enemy 4", 0, 199},
    {5, "enemy 5", 0, 199},
    {6, "enemy 6", 0, 199},
    {7, "enemy 7", 0, 199},
    {8, "enemy 8", 0, 199},
    {9, "enemy 9", 0, 199},
    {kPlayerShot1, "shot 1", 0, 199},
    {kPlayerShot2, "shot 2", 0, 199},
    {kPlayerShot3, "shot 3", 0, 199},
    {kPlayerShot4, "shot 4", 0, 199},
    {kEnemyShot1, "enemy shot 1", 0, 199},
    {kEnemyShot2, "enemy shot 2", 0, 199},
    {kEnemyShot3, "enemy shot 3", 0, 199},
    {kEnemyShot4, "enemy shot 4", 0, 199},
    {kEnemyShot5, "enemy shot 5", 0, 199},
    {kEnergyCapsule, "capsule E", 0, 166},
    {kWeaponCapsule, "capsule P", 0, 166},
    {kKingSprite, "boss", 0, 199},
    {kKingShot, "boss shot", 0, 199},
    {kKingRareShot, "boss beam", 0, 199},
};

struct band {
  int first, last;  // rows
  const char* name;
  std::vector<int> colours;  // those that cover a real part of it
};

struct play_art {
  std::array<image, kSpriteCount> sprites;
  image background;  // the picture with the strips over it
  std::array<lab, 256> colour{};
  palette pal;
};

play_art load(const std::string& dir) {
  play_art art;
  for (int n = 0; n < kSpriteCount; ++n) {
    const std::string file = sprite_catalogue[n].file;
    art.sprites[static_cast<std::size_t>(n)] =
        read_sprite_file(read_file((fs::path(dir) / file).string()), file).im;
  }
  art.background = read_pcx_file(read_file((fs::path(dir) / "mugi.pcx").string()), "mugi.pcx", &art.pal);
  for (int i = 0; i < kStripCount; ++i) {
    const image& s = art.sprites[static_cast<std::size_t>(kFirstStrip + i)];
    blit(art.background, s, 0, strip_row(i, s.h));
  }
  for (std::size_t c = 0; c < 256; ++c) art.colour[c] = shown_lab(art.pal.rgb[c]);
  return art;
}

// The sky in bands of 8 rows; each strip in bands of at most 10.
std::vector<band> bands_of(const play_art& art) {
  std::vector<band> out;
  const int strips_top = strip_row(0, art.sprites[kFirstStrip].h);
  for (int y = 0; y < strips_top; y += 8) out.push_back({y, std::min(y + 7, strips_top - 1), "sky", {}});
  static const char* const strip_names[] = {"far hills", "forest", "meadow"};
  for (int i = 0; i < kStripCount; ++i) {
    const int h = art.sprites[static_cast<std::size_t>(kFirstStrip + i)].h;
    const int top = strip_row(i, h);
    const int parts = (h + 9) / 10;
    for (int p = 0; p < parts; ++p)
      out.push_back({top + h * p / parts, top + h * (p + 1) / parts - 1, strip_names[i], {}});
  }
  out.back().last = kLastRow;  // the picture's own last row goes with the meadow
  for (band& b : out) {
    std::array<int, 256> count{};
    for (int y = b.first; y <= b.last; ++y)
      for (int x = 0; x < art.background.w; ++x) ++count[get(art.background, x, y)];
    const int pixels = (b.last - b.first + 1) * art.background.w;
    for (int c = 0; c < 256; ++c)
      if (count[static_cast<std::size_t>(c)] >= kCoverShare * pixels) b.colours.push_back(c);
  }
  return out;
}

// Whether the sprite's pixel at (x, y) is seen against the band.
bool seen(const play_art& art, const image& s, const band& b, int x, int y) {
  const std::uint8_t c = get(s, x, y);
  if (c == 0) return false;
  for (int bc : b.colours)
    if (distance(art.colour[c], art.colour[static_cast<std::size_t>(bc)]) < kSeenDistance) return false;
  return true;
}

// The share of the sprite's rim (its opaque pixels next to a transparent one
// or the sprite's edge) that shows its shape against the band: a rim pixel
// does when it, or an opaque pixel right next to it, is seen.
double seen_share(const play_art& art, const image& s, const band& b) {
  int rim = 0;
  int shown = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      if (get(s, x, y) == 0) continue;
      bool on_rim = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) on_rim = on_rim || get(s, x + dx, y + dy) == 0;
      if (!on_rim) continue;
      ++rim;
      bool shows = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) shows = shows || seen(art, s, b, x + dx, y + dy);
      if (shows) ++shown;
    }
  return rim == 0 ? 1.0 : static_cast<double>(shown) / rim;
}

bool reaches(const mover& m, const image& s, const band& b) {
  return b.first <= m.last_row && b.last >= m.first_row && s.h > 0;
}

struct result {
  const mover* m;
  const band* worst;
  double figure;
};

std::vector<result> measure(const play_art& art, const std::vector<band>& bands) {
  std::vector<result> out;
  for (const mover& m : kMovers) {
    const image& s = art.sprites[static_cast<std::size_t>(m.n)];
    result r{&m, nullptr, 2.0};
    for (const band& b : bands) {
      if (!reaches(m, s, b)) continue;
      const double f = seen_share(art, s, b);
      if (f < r.figure) r = {&m, &b, f};
    }
    out.push_back(r);
  }
  return out;
}

// The sprite over a window of the background around each band's middle row,
// three times, 3x enlarged; one row of windows a band.
image proof_picture(const play_art& art, int n, const std::vector<band>& bands) {
  const image& s = art.sprites[static_cast<std::size_t>(n)];
  const int win_w = std::max(3 * s.w + 16, 64);
  const int win_h = std::max(s.h + 8, 16);
  image out =
      make_image(win_w, win_h * static_cast<int>(bands.size()) + static_cast<int>(bands.size()) - 1, 2);
  for (std::size_t k = 0; k < bands.size(); ++k) {
    const int mid = (bands[k].first + bands[k].last) / 2;
    const int top = std::clamp(mid - win_h / 2, 0, art.background.h - win_h);
    const int left = static_cast<int>(k * 37 % 200);
    const int y0 = static_cast<int>(k) * (win_h + 1);
    for (int y = 0; y < win_h; ++y)
      for (int x = 0; x < win_w; ++x)
        put(out, x, y0 + y, get(art.background, (left + x) % art.background.w, top + y));
    for (int i = 0; i < 3; ++i)
      blit(out, s, 4 + i * (s.w + 4), y0 + std::clamp(mid - s.h / 2 - top, 0, win_h - s.h));
  }
  return out;
}

image side_by_side(const image& a, const image& b) {
  image out = make_image(a.w + 6 + b.w, std::max(a.h, b.h), 7);
  blit(out, a, 0, 0);
  blit(out, b, a.w + 6, 0);
  return out;
}

}  // namespace

// The measure on cases whose answer is plain: a hull in the grass's own
// green melts, the same hull with a black outline or in white stands out,
// and over a black sky a black outline counts as shown around a white hull.
int contrast_self_test() {
  play_art art;
  art.pal.rgb[1] = {60, 140, 60};  // grass
  art.pal.rgb[2] = {68, 148, 64};  // grass, a shade lighter
  art.pal.rgb[3] = {255, 255, 255};
  art.pal.rgb[4] = {8, 8, 12};  // night sky, and the outline
  for (std::size_t c = 0; c < 256; ++c) art.colour[c] = shown_lab(art.pal.rgb[c]);
  const band grass{0, 7, "grass", {1, 2}};
  const band night{0, 7, "night", {4}};
  auto hull = [](std::uint8_t inside, std::uint8_t outline) {
    image im = make_image(8, 6, inside);
    for (int x = 0; x < 8; ++x) {
      put(im, x, 0, outline);
      put(im, x, 5, outline);
    }
    for (int y = 0; y < 6; ++y) {
      put(im, 0, y, outline);
      put(im, 7, y, outline);
    }
    return im;
  };
  struct expectation {
    const char* what;
    image sprite;
    const band* over;
    bool stands_out;
  };
  const expectation cases[] = {
      {"green hull over grass", hull(2, 2), &grass, false},
      {"green hull with a black outline over grass", hull(2, 4), &grass, true},
      {"white hull over grass", hull(3, 3), &grass, true},
      {"black hull over the night sky", hull(4, 4), &night, false},
      {"white hull with a black outline over the night sky", hull(3, 4), &night, true},
  };
  int faults = 0;
  for (const expectation& c : cases) {
    const double f = seen_share(art, c.sprite, *c.over);
    const bool ok = (f >= kThreshold) == c.stands_out;
    std::printf("%s contrast: %s (%.0f%%)\n", ok ? "ok  " : "FAIL", c.what, f * 100);
    if (!ok) ++faults;
  }
  return faults;
}

namespace {

// Prints the table; returns how many sprites fall below the threshold.
int print_table(const std::vector<result>& results) {
  std::printf(
      "contrast: the share of each moving sprite's rim that shows against its worst band\n"
      "(delta E >= %.0f from every colour covering %.0f%% of the band); threshold %.0f%%\n",
      kSeenDistance, kCoverShare * 100, kThreshold * 100);
  int below = 0;
  for (const result& r : results) {
    const bool low = r.figure < kThreshold;
    below += low ? 1 : 0;
    std::printf("%s %2d %-13s %-12s worst: %-9s rows %3d-%3d  %5.1f%%\n", low ? "LOW" : "   ", r.m->n,
                sprite_catalogue[r.m->n].file, r.m->role, r.worst->name, r.worst->first, r.worst->last,
                r.figure * 100);
  }
  return below;
}

// A picture of every sprite below the threshold (in the older data files, when
// there are any) over every band, beside the same from the older files.
void write_proofs(const play_art& art, const std::vector<band>& bands, const std::vector<result>& results,
                  const std::string& proof_dir, const std::string& before_dir) {
  fs::create_directories(proof_dir);
  const bool compare = !before_dir.empty();
  const play_art old = compare ? load(before_dir) : play_art{};
  const std::vector<band> old_bands = compare ? bands_of(old) : std::vector<band>{};
  for (const result& r : compare ? measure(old, old_bands) : results) {
    if (r.figure >= kThreshold) continue;
    std::string name = sprite_catalogue[r.m->n].file;
    name = name.substr(0, name.find('.'));
    const fs::path dir = proof_dir;
    const image after = proof_picture(art, r.m->n, bands);
    if (!compare) {
      write_png((dir / (name + ".png")).string(), after, art.pal, 3);
    } else if (old.pal.rgb == art.pal.rgb) {
      write_png((dir / (name + ".png")).string(), side_by_side(proof_picture(old, r.m->n, old_bands), after),
                art.pal, 3);
    } else {  // two palettes: two pictures
      write_png((dir / (name + "-before.png")).string(), proof_picture(old, r.m->n, old_bands), old.pal, 3);
      write_png((dir / (name + "-after.png")).string(), after, art.pal, 3);
    }
  }
}

}  // namespace

int check_contrast(const std::string& data_dir, const std::string& proof_dir, const std::string& before_dir) {
  const play_art art = load(data_dir);
  const std::vector<band> bands = bands_of(art);
  const std::vector<result> results = measure(art, bands);
  const int below = print_table(results);
  if (!proof_dir.empty()) write_proofs(art, bands, results, proof_dir, before_dir);
  std::fflush(stdout);
  if (below > 0) {
    skylance::say("%d moving sprite(s) melt into a band of the background (below %g%%)", below,
                  kThreshold * 100);
    return 1;
  }
  return 0;
}

}  // namespace art
