// SPDX-License-Identifier: MIT
#include "tools/skylance-run/png_dump.h"

#ifdef SKYLANCE_HAVE_PNG
#include <png.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/os.h"
#include "platform/platform.h"

namespace skylance_run {

#ifdef SKYLANCE_HAVE_PNG

// Writes a screen and its palette to an indexed PNG through libpng, or reports a plain failure in
// a build without it. write_indexed_png converts the palette, owns the file and words the error;
// write_png_file does the libpng calls and comes back by a long jump when one fails.
bool can_write_png() { return true; }

namespace {

// libpng reports its faults through these; the message is kept for the
// caller and the write is abandoned with a long jump.
void on_png_error(png_structp png, png_const_charp message) {
  // This is the string given to png_create_write_struct, so it must outlive the png struct.
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  // libpng requires that an error handler does not return to it.
  png_longjmp(png, 1);
}

// An empty handler keeps warnings quiet; with a null one libpng would print them itself.
void on_png_warning(png_structp, png_const_charp) {}

// Only C objects live in here: a long jump out of libpng must not skip a
// destructor.
bool write_png_file(std::FILE* file, const std::uint8_t* screen, const png_color* colors,
                    std::string* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A fault in the libpng calls below lands here with a nonzero result. Both structs exist by now,
  // so one call frees them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, platform::kScreenWidth, platform::kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colors, 256);
  png_write_info(png, info);
  for (int row = 0; row < platform::kScreenHeight; ++row) {
    png_write_row(png, screen + row * platform::kScreenWidth);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const std::uint8_t* screen, const std::uint8_t* palette,
                       std::string& error) {
  png_color colors[256];
  // The top two bits are repeated at the bottom so that the full range is reached: 63 becomes 252
  // | 3 = 255, and 32 becomes 128 | 2 = 130.
  for (int i = 0; i < 256; ++i) {
    auto widen = [](std::uint8_t v) {
      v &= 63;
      return static_cast<png_byte>((v << 2) | (v >> 4));
    };
    colors[i] = {widen(palette[3 * i]), widen(palette[3 * i + 1]), widen(palette[3 * i + 2])};
  }
  std::FILE* file = platform::os::open_file(path, "wb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // Stands as the message when a struct cannot be created and no handler has replaced it.
  std::string png_error = "cannot set up the PNG writer";
  bool ok = write_png_file(file, screen, colors, &png_error);
  if (!ok) error = path + ": " + png_error;
  // Closing flushes buffered bytes, so a full disk may show only here. The file is closed in
  // either case, and an earlier error is kept.
  if (std::fclose(file) != 0 && ok) {
    error = path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

#else

bool can_write_png() { return false; }

bool write_indexed_png(const std::string& path, const std::uint8_t*, const std::uint8_t*,
                       std::string& error) {
  error = path + ": this build has no PNG writer";
  return false;
}

#endif

std::string dump_path(const std::string& dir, std::uint64_t n) {
  // Enough for the largest n: 20 digits, ".png" and the terminator take 25 bytes.
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(n));
  return dir + "/" + name;
}

}  // namespace skylance_run
