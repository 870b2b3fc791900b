// SPDX-License-Identifier: MIT
#include "platform/common/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace platform::sharp {

// Two enlarged pixels inside one frame pixel give a pure tap. With frame 2, factor 2, shown 3: x=0
// gives {0, 0}; x=1 has num 9 and den 6, so left 1, right 2 and weight 128, a half blend of pixels
// 0 and 1; x=2 gives {1, 0}.
std::vector<Tap> axis_taps(int frame, int factor, int shown) {
  std::vector<Tap> taps;
  if (frame <= 0 || factor <= 0 || shown <= 0) return taps;
  taps.resize(static_cast<std::size_t>(shown));
  const std::int64_t enlarged = static_cast<std::int64_t>(frame) * factor;
  // The centre of output pixel x lies at u = (x + 1/2) * enlarged / shown - 1/2
  // in the enlarged picture: between its pixels floor(u) and floor(u) + 1.
  const std::int64_t den = 2 * static_cast<std::int64_t>(shown);
  for (int x = 0; x < shown; ++x) {
    const std::int64_t num = (2 * static_cast<std::int64_t>(x) + 1) * enlarged - shown;
    Tap& t = taps[static_cast<std::size_t>(x)];
    if (num <= 0) {  // before the first pixel's centre: that pixel alone
      t = Tap{0, 0};
      continue;
    }
    const std::int64_t left = num / den;
    // Held to the last enlarged pixel, so a tap with a weight never points scale_row past the
    // frame's edge.
    const std::int64_t right = std::min(left + 1, enlarged - 1);
    const int first = static_cast<int>(left / factor);
    const int second = static_cast<int>(right / factor);
    // Rounded to the nearest 256th, which can reach 256 itself; that case below becomes the second
    // pixel alone.
    const int weight = static_cast<int>(((num % den) * 256 + den / 2) / den);
    if (first == second || weight == 0) {
      t = Tap{first, 0};
    } else if (weight >= 256) {
      t = Tap{second, 0};
    } else {
      t = Tap{first, weight};
    }
  }
  return taps;
}

Scaler make_scaler(const letterbox::Layout& layout) {
  Scaler s;
  s.width = std::max(layout.shown.w, 0);
  s.height = std::max(layout.shown.h, 0);
  s.columns = axis_taps(letterbox::kFrameWidth, layout.factor_x, s.width);
  s.rows = axis_taps(letterbox::kFrameHeight, layout.factor_y, s.height);
  for (const Tap& t : s.columns) {
    // Only pure taps merge, because scale_row writes one pixel for a blended run whatever its
    // count.
    if (!s.runs.empty() && t.weight == 0 && s.runs.back().tap.weight == 0 &&
        s.runs.back().tap.index == t.index) {
      ++s.runs.back().count;
    } else {
      s.runs.push_back(Scaler::Run{t, 1});
    }
  }
  s.upper.resize(static_cast<std::size_t>(s.width));
  s.lower.resize(static_cast<std::size_t>(s.width));
  return s;
}

namespace {

void scale_row(const std::vector<Scaler::Run>& runs, const std::uint8_t* src,
               const std::uint32_t colours[256], std::uint32_t* out) {
  for (const Scaler::Run& r : runs) {
    const std::uint32_t a = colours[src[r.tap.index]];
    if (r.tap.weight != 0) {
      *out++ = blend(a, colours[src[r.tap.index + 1]], static_cast<std::uint32_t>(r.tap.weight));
      continue;
    }
    for (int i = 0; i < r.count; ++i) *out++ = a;
  }
}

// Two rows mixed, byte by byte (the same sums as blend(), in a form the
// compiler turns into vector code).
void blend_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int count,
                std::uint32_t weight) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* po = reinterpret_cast<std::uint8_t*>(out);
  const auto w = static_cast<std::uint16_t>(weight);
  const auto keep = static_cast<std::uint16_t>(256 - weight);
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < bytes; ++i) {
    // At most 255 * 256 + 128 = 65408, which fits 16 bits; two opaque rows stay opaque.
    const auto sum = static_cast<std::uint16_t>(pa[i] * keep + pb[i] * w + 128);
    po[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

// The frame's row `row` scaled across, in one of the two kept rows; the
// other kept row is left alone when it holds `keep`.
const std::uint32_t* scaled_row(Scaler& s, int row, int keep, const std::uint8_t* frame,
                                const std::uint32_t colours[256]) {
  if (s.upper_row == row) return s.upper.data();
  if (s.lower_row == row) return s.lower.data();
  // Blending asks for row n keeping n + 1, then for n + 1 keeping n, so the second call cannot
  // overwrite the row whose pointer the first returned.
  const bool use_upper = s.upper_row != keep;
  std::vector<std::uint32_t>& buffer = use_upper ? s.upper : s.lower;
  scale_row(s.runs, frame + static_cast<std::ptrdiff_t>(row) * letterbox::kFrameWidth, colours,
            buffer.data());
  (use_upper ? s.upper_row : s.lower_row) = row;
  return buffer.data();
}

}  // namespace

void scale_frame(Scaler& s, const std::uint8_t* frame, const std::uint32_t colours[256], void* out,
                 int pitch) {
  s.upper_row = s.lower_row = -1;  // a new frame: nothing kept is valid
  auto* line = static_cast<std::uint8_t*>(out);
  const std::size_t bytes = static_cast<std::size_t>(s.width) * sizeof(std::uint32_t);
  for (const Tap& t : s.rows) {
    auto* dst = reinterpret_cast<std::uint32_t*>(line);
    const std::uint32_t* a = scaled_row(s, t.index, t.index + 1, frame, colours);
    if (t.weight == 0) {
      std::memcpy(dst, a, bytes);
    } else {
      const std::uint32_t* b = scaled_row(s, t.index + 1, t.index, frame, colours);
      blend_rows(a, b, dst, s.width, static_cast<std::uint32_t>(t.weight));
    }
    // The pitch counts bytes and may exceed the row's own width, hence the byte pointer.
    line += pitch;
  }
}

}  // namespace platform::sharp
