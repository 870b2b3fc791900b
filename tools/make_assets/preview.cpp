// PNG previews of the art, for looking at it as a player would.
#include "art.h"

#ifdef MAKE_ASSETS_PNG
#include <png.h>

#include <cstdio>
#endif

namespace art {

#ifdef MAKE_ASSETS_PNG

bool preview_available() { return true; }

void write_png(const std::string& path, const image& im, const palette& pal, int scale) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw art_error(path + ": cannot be written");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw art_error(path + ": libpng failed to write it");
  }
  png_init_io(png, f);
  auto w = static_cast<png_uint_32>(im.w * scale), h = static_cast<png_uint_32>(im.h * scale);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < im.h * scale; ++y) {
    for (int x = 0; x < im.w * scale; ++x) {
      const auto& c = pal.rgb[get(im, x / scale, y / scale)];
      for (std::size_t k = 0; k < 3; ++k) row[static_cast<std::size_t>(x) * 3 + k] = c[k];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

#else

bool preview_available() { return false; }

void write_png(const std::string& path, const image&, const palette&, int) {
  throw art_error(path + ": this make_assets was built without libpng, so it writes no previews");
}

#endif

}  // namespace art
