// SPDX-License-Identifier: MIT
// analyze-tones: lists the speaker's tones in a raw recording and checks them
// against the tones that were asked for.
//
//   analyze-tones RECORDING [--rate 48000] [--format s16|f32] [--channels 1]
//                 [--expect LIST] [--max-delay MS] [--edges]
//
// The recording is raw little-endian samples without a header, as SDL's disk
// audio driver writes them (the window build opens 48000 Hz, mono, signed
// 16-bit). Without --expect every tone found is printed: start and length in
// milliseconds, the measured pitch and the number of whole half-waves it was
// measured from. With --expect LIST (lines "start_ms hz length_ms run", as
// cue-demo --expected writes them) each run of tones is fitted to its
// sounding stretch of the recording and checked: pitch within 1 %, length
// within 1 ms, the tones of a run back to back (one stretch, no gap), none
// swallowed; --max-delay also checks that each run began at most MS after it
// was asked for. The exit status is 0 when everything matched, 1 on a
// mismatch, 2 on bad usage or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/say.h"
#include "tone_analysis.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: analyze-tones RECORDING [--rate HZ] [--format s16|f32] [--channels N]\n"
               "                     [--expect LIST] [--max-delay MS] [--edges]\n");
  return 2;
}

bool number_arg(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  skylance::set_program_name("analyze-tones");
  std::string recording, expect_path, format = "s16";
  double rate = 48000, channels = 1;
  bool show_edges = false;
  tone_analysis::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rate" && has_value) {
      if (!number_arg(argv[++i], &rate) || rate < 1000 || rate > 384000) return usage();
    } else if (arg == "--channels" && has_value) {
      if (!number_arg(argv[++i], &channels) || channels < 1 || channels > 8) return usage();
    } else if (arg == "--format" && has_value) {
      format = argv[++i];
    } else if (arg == "--expect" && has_value) {
      expect_path = argv[++i];
    } else if (arg == "--max-delay" && has_value) {
      if (!number_arg(argv[++i], &options.max_delay_ms) || options.max_delay_ms < 0) return usage();
    } else if (arg == "--edges") {
      show_edges = true;
    } else if (!arg.empty() && arg[0] != '-' && recording.empty()) {
      recording = arg;
    } else {
      return usage();
    }
  }
  if (recording.empty()) return usage();
  const int sample_rate = static_cast<int>(rate);

  std::vector<float> samples;
  std::string error;
  if (!tone_analysis::read_raw(recording, format, static_cast<int>(channels), &samples, &error)) {
    skylance::say("%s", error.c_str());
    return 2;
  }
  std::vector<tone_analysis::Expected> expected;
  double duration_ms = 0;
  if (!expect_path.empty() && !tone_analysis::read_expected(expect_path, &expected, &duration_ms, &error)) {
    skylance::say("%s", error.c_str());
    return 2;
  }
  if (duration_ms > 0 && !samples.empty()) {
    const double recorded_ms = static_cast<double>(samples.size()) * 1000.0 / sample_rate;
    const double scale = recorded_ms / duration_ms;
    std::printf("recording %.1f ms for %.1f ms of the asking clock: asked times scaled by %.4f\n",
                recorded_ms, duration_ms, scale);
    for (auto& e : expected) e.start_ms *= scale;
  }

  const auto segments = tone_analysis::find_segments(samples, sample_rate, options);
  std::printf("%s: %zu samples (%.1f ms) at %d Hz, %zu sounding stretches\n", recording.c_str(),
              samples.size(), static_cast<double>(samples.size()) * 1000.0 / sample_rate, sample_rate,
              segments.size());
  if (show_edges) {
    for (std::size_t s = 0; s < segments.size(); ++s) {
      std::printf("stretch %zu half-waves (samples):", s);
      for (std::size_t k = 0; k + 1 < segments[s].edges.size(); ++k) {
        std::printf(" %.1f", segments[s].edges[k + 1] - segments[s].edges[k]);
      }
      std::printf("\n");
    }
  }

  if (expected.empty()) {
    std::printf("%10s %10s %10s %11s  stretch\n", "start ms", "length ms", "Hz", "half-waves");
    for (const auto& t : tone_analysis::split_tones(segments, sample_rate)) {
      char hz[32] = "-";
      if (t.half_waves > 0) std::snprintf(hz, sizeof hz, "%.1f", t.hz);
      std::printf("%10.2f %10.2f %10s %7d%s  %d\n", t.start * 1000.0 / sample_rate,
                  t.length * 1000.0 / sample_rate, hz, t.half_waves, t.cut ? "+cut" : "    ", t.segment);
    }
    return 0;
  }

  std::vector<std::string> report;
  const bool ok = tone_analysis::check(segments, expected, sample_rate, options, &report);
  for (const auto& line : report) std::printf("%s\n", line.c_str());
  std::printf("%s: %zu tones asked, %s\n", ok ? "PASS" : "FAIL", expected.size(),
              ok ? "every one sounded as asked" : "see the mismatches above");
  return ok ? 0 : 1;
}
