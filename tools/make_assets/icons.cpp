// SPDX-License-Identifier: MIT
// The program's icon. Three drawn sources, 16 x 16, 32 x 32 and 48 x 48 (assets/art/icon/),
// each shown only at whole multiples of its size so that every size stays as crisp as the
// game's pixels: 16 and 48 as drawn, 32, 64, 128 and 256 from the 32 x 32 one. Colour 0 is
// transparent.
#include "icons.h"

#include <fstream>
#include <sstream>

#include "art.h"

#ifdef MAKE_ASSETS_PNG
#include <png.h>
#endif

namespace fs = std::filesystem;

namespace art {

namespace {

// Makes the icon files from three drawn grids: PNGs in several sizes, an SVG and a C++ header with
// the window icon's pixels. write_icons loads the palette, the legend and the sources, then rgba
// enlarges a source for each PNG and for the header, while svg turns the 32 x 32 source into
// rectangles. Both take their colours through shown, so the pictures match. Without
// MAKE_ASSETS_PNG the first PNG write throws, and neither the SVG nor the header is reached.
struct size_source {
  int size;
  int source;  // 16, 32 or 48
};
// Each size must be a whole multiple of its source, since write_icons divides them as integers:
// 256 from 32 gives 8. A size of 40 from 32 would give a factor of 1, and the buffer would hold
// fewer pixels than the PNG is told to have.
constexpr size_source kSizes[] = {{16, 16}, {32, 32}, {48, 48}, {64, 32}, {128, 32}, {256, 32}};
// Drawn from the 32 x 32 source, so it must stay a multiple of 32.
constexpr int kWindowIconSize = 64;
// The web page's icons (its manifest asks for 192 and 512; the tab's is 32): whole
// multiples of the large source too.
constexpr int kWebSizes[] = {32, 192, 512};

// The colour as the display shows it: the game keeps six bits of each component, and
// the screen widens them again the way the VGA's converter does.
std::uint8_t shown(std::uint8_t v) {
  // Copying the top two of the six bits into the gap below lets full brightness reach 255 again:
  // 255 gives 63, then 252 + 3. A value of 200 gives 50, then 200 + 3 = 203.
  auto six = static_cast<std::uint8_t>(v >> 2);
  return static_cast<std::uint8_t>(six << 2 | six >> 4);
}

// RGBA bytes of the picture enlarged by a whole factor.
std::vector<std::uint8_t> rgba(const image& im, const palette& pal, int scale) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(im.w * im.h * scale * scale * 4));
  for (int y = 0; y < im.h * scale; ++y)
    for (int x = 0; x < im.w * scale; ++x) {
      // The integer division gives each source pixel a square of scale x scale: at scale 4,
      // columns 0 to 3 all read column 0.
      std::uint8_t c = get(im, x / scale, y / scale);
      const auto& p = pal.rgb[c];
      // Only the alpha tells colour 0 apart; its palette colour is still written, and the
      // comparison after reading back covers those bytes too.
      out.insert(out.end(), {shown(p[0]), shown(p[1]), shown(p[2]), static_cast<std::uint8_t>(c ? 255 : 0)});
    }
  return out;
}

#ifdef MAKE_ASSETS_PNG
void write_rgba_png(const fs::path& path, int size, const std::vector<std::uint8_t>& px) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = static_cast<png_uint_32>(size);
  out.height = static_cast<png_uint_32>(size);
  out.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows lie close together, size * 4 bytes each, as rgba
  // lays them out.
  if (!png_image_write_to_file(&out, path.c_str(), 0, px.data(), 0, nullptr))
    throw art_error(path.string() + ": cannot be written (" + out.message + ")");
}

std::vector<std::uint8_t> read_rgba_png(const fs::path& path, int& w, int& h) {
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, path.c_str()))
    throw art_error(path.string() + ": cannot be read back (" + in.message + ")");
  // Has to be set between the two read calls: libpng converts to this format whatever the file
  // stores, and PNG_IMAGE_SIZE depends on it.
  in.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(in));
  if (!png_image_finish_read(&in, nullptr, px.data(), 0, nullptr))
    throw art_error(path.string() + ": cannot be read back (" + in.message + ")");
  w = static_cast<int>(in.width);
  h = static_cast<int>(in.height);
  return px;
}
#else
void write_rgba_png(const fs::path& path, int, const std::vector<std::uint8_t>&) {
  throw art_error(path.string() + ": this make_assets was built without libpng, so it writes no icons");
}
// Lets write_icons compile without libpng; the write before it throws first, so the empty result
// is not compared.
std::vector<std::uint8_t> read_rgba_png(const fs::path&, int&, int&) { return {}; }
#endif

std::string hex(const std::array<std::uint8_t, 3>& c) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "#";
  for (auto v : c) {
    // Widened as in rgba: a component of 200 becomes 203 and is written as cb.
    v = shown(v);
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// One square per run of a colour along a row; crisp edges so that no viewer smooths the pixels.
std::string svg(const image& im, const palette& pal) {
  std::ostringstream s;
  // The viewBox counts one unit per source pixel, so the rectangles use pixel coordinates, while
  // the nominal size is eight times larger: 256 for a 32 pixel source.
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << im.w * 8 << "\" height=\"" << im.h * 8
    << "\" viewBox=\"0 0 " << im.w << ' ' << im.h << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < im.h; ++y)
    for (int x = 0; x < im.w;) {
      std::uint8_t c = get(im, x, y);
      int run = 1;
      while (x + run < im.w && get(im, x + run, y) == c) ++run;
      // Transparent runs draw nothing but are still stepped over.
      if (c)
        s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run << "\" height=\"1\" fill=\""
          << hex(pal.rgb[c]) << "\"/>\n";
      x += run;
    }
  s << "</svg>\n";
  return s.str();
}

std::string header(const std::vector<std::uint8_t>& px) {
  std::ostringstream s;
  s << "// Written by make_assets from assets/art/icon/icon32.txt: the window's icon, " << kWindowIconSize
    << " x " << kWindowIconSize << " RGBA.\n#pragma once\n\nnamespace skylance_icon {\n"
    << "constexpr int kSize = " << kWindowIconSize << ";\nconstexpr unsigned char kRgba[] = {";
  // 24 numbers a line are six whole pixels. Without the conversion to int the stream would print
  // each byte as a character.
  for (std::size_t i = 0; i < px.size(); ++i) s << (i % 24 ? "" : "\n ") << ' ' << int{px[i]} << ',';
  s << "\n};\n}  // namespace skylance_icon\n";
  return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
  fs::path tmp = p;
  // The temporary file lies beside the target, so the rename stays within one directory.
  tmp += ".new";
  {
    // The inner block closes the stream before the rename, so that its buffered text is flushed
    // first.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw art_error(p.string() + ": cannot be written");
  }
  fs::rename(tmp, p);
}

image read_icon(const fs::path& art_dir, int size, const palette& pal, const std::map<char, int>& legend) {
  fs::path file = art_dir / "icon" / ("icon" + std::to_string(size) + ".txt");
  image im = read_grid_sprite(file.string(), pal, legend);
  // write_icons works out its factors from the nominal size and not from im.w, so a grid of
  // another size would give a buffer that does not fit its PNG.
  if (im.w != size || im.h != size)
    throw art_error(file.string() + ": " + std::to_string(im.w) + " x " + std::to_string(im.h) + ", not " +
                    std::to_string(size) + " x " + std::to_string(size));
  for (int y : {0, size - 1})
    for (int x : {0, size - 1})
      if (get(im, x, y) != 0) throw art_error(file.string() + ": the corners must stay transparent ('.')");
  return im;
}

}  // namespace

void write_icons(const fs::path& art_dir, const fs::path& out_dir) {
  palette pal = read_palette((art_dir / "palette.txt").string());
  // The legend is read against the palette, so the palette has to come first.
  auto legend = read_legend((art_dir / "legend.txt").string(), pal);
  const image small = read_icon(art_dir, 16, pal, legend);
  const image large = read_icon(art_dir, 32, pal, legend);
  const image middle = read_icon(art_dir, 48, pal, legend);

  for (const auto& [size, source] : kSizes) {
    // Any source other than 16 or 48 falls to the 32 x 32 drawing.
    const image& im = source == 16 ? small : source == 48 ? middle : large;
    auto px = rgba(im, pal, size / source);
    fs::path dir = out_dir / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    write_rgba_png(dir / "skylance.png", size, px);
    int w = 0, h = 0;
    // The call fills w and h before they are compared, as || evaluates from left to right. The
    // bytes alone would not settle the shape: 16 x 64 has as many as 32 x 32.
    if (read_rgba_png(dir / "skylance.png", w, h) != px || w != size || h != size)
      throw art_error((dir / "skylance.png").string() + ": reads back different from its source");
  }
  fs::create_directories(out_dir / "web");
  // The factors are 1, 6 and 16.
  for (int size : kWebSizes)
    write_rgba_png(out_dir / "web" / ("icon-" + std::to_string(size) + ".png"), size,
                   rgba(large, pal, size / 32));
  fs::create_directories(out_dir / "hicolor" / "scalable" / "apps");
  write_text(out_dir / "hicolor" / "scalable" / "apps" / "skylance.svg", svg(large, pal));
  write_text(out_dir / "window_icon_pixels.h", header(rgba(large, pal, kWindowIconSize / 32)));
}

}  // namespace art
