// SPDX-License-Identifier: MIT
// make_assets: turns the art sources under assets/art into the game's data files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/sprite_catalogue.h"
#include "graphics/glyphs.h"

namespace art {

using skylance::kSpriteCount;
using skylance::sprite_catalogue;

// The font file: 44 glyphs of 8 row bytes.
using font_bytes = std::array<std::uint8_t, skylance::kFontBytes>;

// Any problem with a source file: the message names the file and the line.
struct art_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A picture of palette indices, rows one after another.
struct image {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> px;
};

image make_image(int w, int h, std::uint8_t fill = 0);
std::uint8_t get(const image& im, int x, int y);
void put(image& im, int x, int y, std::uint8_t c);                     // ignores points outside
void blit(image& dst, const image& src, int x, int y, int rows = -1);  // colour 0 left out

// 256 colours, 8-bit components (top six bits carry the colour).
struct palette {
  std::array<std::array<std::uint8_t, 3>, 256> rgb{};
  std::map<std::string, std::pair<int, int>> ramps;  // name -> first index, count
};

// palette.txt
palette read_palette(const std::string& path);
// "ramp shade" or a plain index, as written in the sources
int colour_ref(const palette& pal, const std::vector<std::string>& words, std::size_t at,
               const std::string& where);

// A list of "key value value ..." lines grouped in sections ("[name]").
struct settings {
  std::string file;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> sections;
  std::vector<std::string> order;  // section names as they appear
};
settings read_settings(const std::string& path);
const std::vector<std::string>& value(const settings& s, const std::string& section, const std::string& key);
double number(const settings& s, const std::string& section, const std::string& key, std::size_t at = 0);
int colour(const settings& s, const palette& pal, const std::string& section, const std::string& key,
           std::size_t at = 0);

// A drawn sprite: a grid of legend letters.
image read_grid_sprite(const std::string& path, const palette& pal, const std::map<char, int>& shared_legend);
std::map<char, int> read_legend(const std::string& path, const palette& pal);

// font.txt: 44 glyphs of 8 rows.
font_bytes read_font(const std::string& path);

// Painted pictures.
image paint_blast(const settings& s, const palette& pal, const std::string& section);
image paint_strip(const settings& s, const palette& pal, const std::string& section);
image paint_picture(const settings& s, const palette& pal, const std::string& art_dir,
                    const font_bytes& font);

// Text in the game's own font, placed as the game places it (4 pixels left of x).
void font_text(image& im, const font_bytes& font, int x, int y, const std::string& text, std::uint8_t colour);

// File formats.
std::vector<std::uint8_t> read_file(const std::string& path);  // the whole file
std::vector<std::uint8_t> pack_pixels(const std::vector<std::uint8_t>& px);
std::vector<std::uint8_t> sprite_file(const std::string& name, const image& im, bool* packed);
std::vector<std::uint8_t> pcx_file(const image& im, const palette& pal);

// Reading back what was written, as the game reads it.
struct sprite_read {
  int code = 0;
  int w = 0;
  int h = 0;
  image im;
};
sprite_read read_sprite_file(const std::vector<std::uint8_t>& bytes, const std::string& name);
image read_pcx_file(const std::vector<std::uint8_t>& bytes, const std::string& name, palette* pal);

// Small deterministic noise.
std::uint32_t hash3(std::uint32_t a, std::uint32_t b, std::uint32_t c);
double unit_hash(std::uint32_t a, std::uint32_t b, std::uint32_t c);  // 0..1

// Everything the asset maker builds from the art sources.
struct built {
  std::array<image, kSpriteCount> sprites;
  font_bytes font{};
  image picture;
  palette pal;
};

// PNG previews (available when built with libpng).
bool preview_available();
void write_png(const std::string& path, const image& im, const palette& pal, int scale);
// The preview pictures of the art, written into the folder dir.
void write_previews(const built& b, const std::string& dir);

// The contrast check of the moving sprites against the play background, on
// the data files in data_dir: prints its table, returns 0 when every sprite
// reaches the threshold. With proof_dir, also writes a PNG of every sprite
// below it over each band (beside the same from before_dir, if given).
int check_contrast(const std::string& data_dir, const std::string& proof_dir, const std::string& before_dir);
// The contrast measure on a few plain cases; returns the number that went wrong.
int contrast_self_test();

}  // namespace art
