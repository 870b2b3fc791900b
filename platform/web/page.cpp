// SPDX-License-Identifier: MIT
#include "platform/web/page.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/platform.h"

// JavaScript inside the macros: kept out of the C++ formatter's reach.
// clang-format off
EM_JS(int, page_canvas_width, (), { return SkylancePage.canvasWidth(); });
EM_JS(int, page_canvas_height, (), { return SkylancePage.canvasHeight(); });
// The C++ caller is suspended until the promise settles, though the call reads like a blocking
// one. Browser events run meanwhile, so exported functions may be entered before it returns, and
// the pixels must stay valid until then.
EM_ASYNC_JS(double, page_present, (const void* pixels, int x, int y, int w, int h),
            { return await SkylancePage.present(pixels, x, y, w, h); });
EM_ASYNC_JS(double, page_wait_for_refresh, (double deadline_ms),
            { return await SkylancePage.waitForRefresh(deadline_ms); });
EM_JS(int, page_gpu_picture, (), { return SkylancePage.gpuPicture(); });
EM_JS(void, page_picture_size, (int w, int h), { SkylancePage.pictureSize(w, h); });
// Not asynchronous, unlike page_present: it returns without giving the browser a turn, so the
// caller at the test pace yields by itself.
EM_JS(double, page_draw_now, (const void* pixels, int x, int y, int w, int h),
      { return SkylancePage.drawNow(pixels, x, y, w, h); });
// UTF8ToString makes a JavaScript string of the bytes at once, so the C++ text need only live as
// long as the call.
EM_JS(void, page_message, (const char* text, int kind), { SkylancePage.message(UTF8ToString(text), kind); });
// A new string for free(), or 0 where the setting is not given.
EM_JS(char*, page_option, (const char* name), {
  const value = SkylancePage.option(UTF8ToString(name));
  if (value === null || value === undefined) return 0;
  const text = String(value);
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
EM_JS(void, page_poll_gamepads, (), { SkylancePage.pollGamepads(); });
EM_JS(void, page_program_ended, (int status), { SkylancePage.programEnded(status); });
// The score comes back as a double, which holds each 32-bit unsigned value exactly; an int result
// would turn those above 2147483647 negative.
EM_JS(double, page_kept_best, (const char* digest, int frame_rate), {
  return SkylanceBestRuns.keptBest(UTF8ToString(digest), frame_rate);
});
EM_JS(void, page_keep_run, (const char* text, const char* digest, double best, double presentations, int complete), {
  SkylanceBestRuns.keep(UTF8ToString(text), UTF8ToString(digest), best, presentations, complete !== 0);
});
// clang-format on

namespace platform::web::page {

int canvas_width() { return page_canvas_width(); }
int canvas_height() { return page_canvas_height(); }

double present(const void* pixels, int x, int y, int w, int h) { return page_present(pixels, x, y, w, h); }

double wait_for_refresh(double deadline_ms) { return page_wait_for_refresh(deadline_ms); }

bool gpu_picture() { return page_gpu_picture() != 0; }
void picture_size(int w, int h) { page_picture_size(w, h); }

double draw_now(const void* pixels, int x, int y, int w, int h) { return page_draw_now(pixels, x, y, w, h); }

void message(const std::string& text, message_kind kind) {
  page_message(text.c_str(), static_cast<int>(kind));
}

// Takes over the string that page_option allocated and returns it as a C++ one, so no caller has
// anything to free.
std::optional<std::string> option(const char* name) {
  char* value = page_option(name);
  // A null pointer means the setting is not given. One given as empty text is a pointer to a lone
  // terminator and comes back as an empty string, not as nullopt.
  if (!value) return std::nullopt;
  // The copy must be made before the free below.
  std::string text = value;
  std::free(value);
  return text;
}

void poll_gamepads() { page_poll_gamepads(); }

void program_ended(int status) { page_program_ended(status); }

std::uint32_t kept_best(const std::string& digest) {
  const double best = page_kept_best(digest.c_str(), kFrameRate);
  // The range is tested before the cast, which is undefined for a double that does not fit.
  // Negative numbers, NaN and anything above 4294967295 become 0, the same result as for no best
  // score.
  return best > 0 && best <= 4294967295.0 ? static_cast<std::uint32_t>(best) : 0;
}

void keep_run(const std::string& text, const std::string& digest, std::uint32_t best,
              std::uint64_t presentations, bool complete) {
  // The count of presentations crosses as a double, exact up to 2^53, so that JavaScript gets a
  // plain number instead of a 64-bit integer.
  page_keep_run(text.c_str(), digest.c_str(), best, static_cast<double>(presentations), complete ? 1 : 0);
}

}  // namespace platform::web::page
