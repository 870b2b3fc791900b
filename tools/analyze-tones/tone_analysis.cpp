// SPDX-License-Identifier: MIT
#include "tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/say.h"

namespace tone_analysis {

namespace {

// Reads a recording and a list of asked tones, finds the sounding stretches in the samples, and
// either guesses the tones in them or fits the asked ones. Samples from read_raw go through
// find_segments, which reduces each stretch to a list of edge times; split_tones and check then
// work on those edges and no longer need the samples. Both turn a row of half-waves into a tone
// through make_tone, so pitch and length are measured in the same way. Nothing is kept between
// calls, but the same rate must be passed to each step, since edge times are in samples.
double ms(double samples, int rate) { return samples * 1000.0 / rate; }

// The half-waves of one pitch may differ a little from one another: edges
// that fall between samples are found by interpolation.
double half_wave_tolerance(double half_wave) { return std::max(1.5, 0.03 * half_wave); }

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 511 characters is cut off, since vsnprintf never writes past the buffer it is given.
std::string format(const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  return line;
}

}  // namespace

// Takes channel 0 of each frame and scales s16 to the range -1 up to just under 1, while f32
// values keep their own scale. The vector is resized to the number of whole frames; on failure it
// is left as it was.
bool read_raw(const std::string& path, const std::string& fmt, int channels, std::vector<float>* samples,
              std::string* error) {
  if (channels < 1) {
    *error = "the number of channels must be at least 1";
    return false;
  }
  if (fmt != "s16" && fmt != "f32") {
    *error = "unknown sample format '" + fmt + "' (s16 or f32)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t width = fmt == "s16" ? 2 : 4;
  // One frame holds one sample per channel, so stepping by whole frames stays on channel 0. Stereo
  // s16 gives 4 bytes per frame.
  const std::size_t frame = width * static_cast<std::size_t>(channels);
  if (bytes.size() % frame != 0) {
    skylance::say("%s: %zu bytes left over after the last whole sample frame; ignored", path.c_str(),
                  bytes.size() % frame);
  }
  const std::size_t frames = bytes.size() / frame;
  samples->resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned char* p = bytes.data() + i * frame;
    if (width == 2) {
      // The bytes are joined low byte first whatever the host's byte order, then reinterpreted as
      // signed: 00 80 becomes 0x8000, which is -32768 and scales to -1.0.
      const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
      (*samples)[i] = static_cast<float>(v) / 32768.0f;
    } else {
      const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                 (static_cast<std::uint32_t>(p[2]) << 16) |
                                 (static_cast<std::uint32_t>(p[3]) << 24);
      // The bits are copied rather than read through a cast pointer, which would break the
      // aliasing rules. Infinities and NaN then become silence, because one of them would spoil
      // the peak level and the comparisons in find_segments.
      float v = 0;
      std::memcpy(&v, &bits, sizeof v);
      (*samples)[i] = std::isfinite(v) ? v : 0.0f;
    }
  }
  return true;
}

// Entries are appended in file order, and check relies on that order. On a malformed line it stops
// with the file and line number in the message, and the entries read before that line stay in the
// vector.
bool read_expected(const std::string& path, std::vector<Expected>* expected, double* duration_ms,
                   std::string* error) {
  *duration_ms = 0;
  std::ifstream in(path);
  if (!in) {
    *error = path + ": cannot be opened";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The comment is removed before the test for "duration", so that word inside a comment does
    // not count.
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::string rest;
    if (line.find("duration") != std::string::npos) {
      if (!(fields >> rest >> *duration_ms) || rest != "duration" || *duration_ms <= 0 || (fields >> rest)) {
        *error = path + ":" + std::to_string(number) + ": expected 'duration MS'";
        return false;
      }
      continue;
    }
    Expected e;
    if (!(fields >> e.start_ms)) continue;  // blank line
    // The extra read into rest must fail: a fifth field makes the line an error. Pitch and length
    // must be positive, as fit_run divides by the pitch.
    if (!(fields >> e.hz >> e.length_ms >> e.run) || (fields >> rest) || e.hz <= 0 || e.length_ms <= 0) {
      *error = path + ":" + std::to_string(number) + ": expected 'start_ms hz length_ms run'";
      return false;
    }
    expected->push_back(e);
  }
  return true;
}

// Walks the samples once, starting a segment at the first sample above the level and ending it
// when the signal stays below for min_gap samples. Each segment gets at least two edges, its start
// and its end, which split_tones depends on.
std::vector<Segment> find_segments(const std::vector<float>& x, int rate, const Options& options) {
  std::vector<Segment> segments;
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  // An empty or wholly silent recording has no peak to measure against, so it gives no segments.
  if (peak <= 0) return segments;
  const double level = options.threshold * peak;
  // At 48000 Hz the default 0.25 ms gives 12 samples. The floor of 2 keeps a single low sample at
  // a zero crossing from ending a segment at low rates.
  const std::size_t min_gap =
      std::max<std::size_t>(2, static_cast<std::size_t>(options.min_gap_ms * rate / 1000.0));
  auto state = [&](std::size_t i) { return x[i] > level ? 1 : (x[i] < -level ? -1 : 0); };
  // Sample i stands for the time span [i, i + 1); interpolated crossings
  // between sample points i and i + 1 are moved by half a sample to match.
  const std::size_t n = x.size();
  std::size_t i = 0;
  while (i < n) {
    if (state(i) == 0) {
      ++i;
      continue;
    }
    Segment seg;
    const std::size_t first = i;
    if (first == 0) {
      seg.start = 0;
    } else {
      // The sample before is at or below the level and this one is above it, so the divisor is
      // positive. With level 0.5, sample 9 at 0 and sample 10 at 1.0, the start is 9 + 0.5 + 0.5 =
      // 10.0.
      const double a0 = std::fabs(x[first - 1]), a1 = std::fabs(x[first]);
      seg.start = static_cast<double>(first - 1) + (level - a0) / (a1 - a0) + 0.5;
    }
    seg.edges.push_back(seg.start);
    int sign = state(first);
    std::size_t last = first;
    std::size_t j = first + 1;
    std::size_t zeros = 0;
    for (; j < n; ++j) {
      const int s = state(j);
      if (s == 0) {
        // Only an unbroken row of quiet samples counts; the counter goes back to zero at the next
        // loud one.
        if (++zeros >= min_gap) break;
        continue;
      }
      zeros = 0;
      if (s != sign) {
        // The last loud sample may lie some way before the crossing, so k moves on while the sign
        // holds. For 0.8, 0.2, -0.2, -0.8 it stops at 0.2, and f is 0.2 / 0.4 = 0.5. The two
        // samples used never have the same sign, so the divisor is not zero.
        std::size_t k = last;
        while (k + 1 < j && x[k + 1] * static_cast<float>(sign) > 0) ++k;
        const double f = x[k] / (x[k] - x[k + 1]);
        seg.edges.push_back(static_cast<double>(k) + f + 0.5);
        sign = s;
      }
      last = j;
    }
    // The sound runs up to the end of the recording, so there is no quiet sample to interpolate
    // towards.
    if (last + 1 >= n) {
      seg.end = static_cast<double>(n);
    } else {
      const double a0 = std::fabs(x[last]), a1 = std::fabs(x[last + 1]);
      seg.end = static_cast<double>(last) + (a0 - level) / (a0 - a1) + 0.5;
    }
    seg.edges.push_back(seg.end);
    segments.push_back(seg);
    // Sample j is quiet or past the end, so the next segment cannot overlap this one.
    i = j;
  }
  return segments;
}

namespace {

// A tone made of half-waves [from, to) of a segment; the last may be cut.
Tone make_tone(const Segment& seg, int index, std::size_t from, std::size_t to, bool cut, int rate) {
  Tone t;
  t.segment = index;
  t.start = seg.edges[from];
  t.length = seg.edges[to] - seg.edges[from];
  t.cut = cut;
  // The cut half-wave counts towards the length but not the pitch. Edges 0, 60, 120, 180, 200 with
  // a cut end give 3 half-waves over 180 samples, at 48000 Hz 400 Hz, and a length of 200. A tone
  // with only a cut half-wave keeps hz at 0.
  t.half_waves = static_cast<int>(to - from) - (cut ? 1 : 0);
  if (t.half_waves > 0) {
    const std::size_t whole_end = cut ? to - 1 : to;
    const double span = seg.edges[whole_end] - seg.edges[from];
    t.hz = rate * t.half_waves / (2.0 * span);
  }
  return t;
}

}  // namespace

// Groups half-waves greedily, comparing each with the first of its tone rather than with its
// neighbour, so a slow drift cannot stretch a tone without limit.
std::vector<Tone> split_tones(const std::vector<Segment>& segments, int rate) {
  std::vector<Tone> tones;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& seg = segments[s];
    const std::size_t n = seg.edges.size() - 1;  // half-waves
    auto d = [&](std::size_t k) { return seg.edges[k + 1] - seg.edges[k]; };
    std::size_t i = 0;
    while (i < n) {
      const double h = d(i);
      std::size_t j = i + 1;
      while (j < n && std::fabs(d(j) - h) <= half_wave_tolerance(h)) ++j;
      bool cut = false;
      // A longer half-wave starts a new tone at once; only a shorter one can be a cut end. In 60,
      // 60, 48, 48 the 48 starts a higher tone, while in 60, 60, 20, 48 the 20 is the cut end of
      // the first.
      if (j < n && d(j) < h - half_wave_tolerance(h)) {
        // Shorter: the cut end of this tone, unless the next half-wave is as
        // long, which makes it the first of a higher tone.
        const bool starts_higher_tone = j + 1 < n && std::fabs(d(j + 1) - d(j)) <= half_wave_tolerance(d(j));
        cut = !starts_higher_tone;
      }
      const std::size_t to = cut ? j + 1 : j;
      tones.push_back(make_tone(seg, static_cast<int>(s), i, to, cut, rate));
      i = to;
    }
  }
  return tones;
}

namespace {

// The best split of a segment's half-waves into exactly the given tones: each
// tone takes whole half-waves of its own pitch and at most one shorter, cut
// one at its end; the split that comes closest to the asked lengths wins.
// Returns false when no split exists.
bool fit_run(const Segment& seg, int index, const std::vector<Expected>& run, int rate,
             std::vector<Tone>* out) {
  if (seg.edges.size() < 2) return false;  // not one half-wave
  const std::size_t n = seg.edges.size() - 1;
  const std::size_t m = run.size();
  const double inf = std::numeric_limits<double>::infinity();
  // best[t][i] is the smallest summed length error, in samples, with which the first t tones cover
  // exactly the first i half-waves; infinity means no way was found. from and cut_at remember the
  // choice behind each entry, for the walk back.
  std::vector<std::vector<double>> best(m + 1, std::vector<double>(n + 1, inf));
  std::vector<std::vector<std::size_t>> from(m + 1, std::vector<std::size_t>(n + 1, 0));
  std::vector<std::vector<char>> cut_at(m + 1, std::vector<char>(n + 1, 0));
  best[0][0] = 0;
  auto d = [&](std::size_t k) { return seg.edges[k + 1] - seg.edges[k]; };
  for (std::size_t t = 0; t < m; ++t) {
    // At 48000 Hz, 150 Hz gives half-waves of 160 samples and 5 ms gives 240 samples, so such a
    // tone fits as one whole half-wave and a cut one of 80.
    const double h = rate / (2.0 * run[t].hz);
    const double tol = half_wave_tolerance(h);
    const double length = run[t].length_ms * rate / 1000.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (best[t][i] == inf) continue;
      // j = end of the whole half-waves taken; then optionally one cut one.
      for (std::size_t j = i;; ++j) {
        const double whole = seg.edges[j] - seg.edges[i];
        for (int cut = 0; cut <= 1; ++cut) {
          const std::size_t to = j + static_cast<std::size_t>(cut);
          // A tone must take at least one half-wave. The test against n must also come before d(j)
          // is read, as j reaches n here and there is no edge after the last.
          if (to == i || to > n) continue;
          if (cut && d(j) >= h - tol) continue;  // as long as a whole one: it is whole
          const double len = cut ? whole + d(j) : whole;
          const double cost = best[t][i] + std::fabs(len - length);
          if (cost < best[t + 1][to]) {
            best[t + 1][to] = cost;
            from[t + 1][to] = i;
            cut_at[t + 1][to] = static_cast<char>(cut);
          }
        }
        // Half-wave j can join the tone only if it has the tone's pitch; otherwise no longer split
        // from this start is possible.
        if (j >= n || std::fabs(d(j) - h) > tol) break;
      }
    }
  }
  // All the tones must be placed and all the half-waves used up, so a leftover half-wave makes the
  // run fail.
  if (best[m][n] == inf) return false;
  std::vector<Tone> tones(m);
  std::size_t to = n;
  // Walks back from the last tone: the start of each is the end of the one before.
  for (std::size_t t = m; t > 0; --t) {
    const std::size_t i = from[t][to];
    tones[t - 1] = make_tone(seg, index, i, to, cut_at[t][to] != 0, rate);
    to = i;
  }
  *out = tones;
  return true;
}

}  // namespace

// Pairs runs with segments by position, fits each pair and reports every tone, going on after a
// mismatch so the report covers as much as possible.
bool check(const std::vector<Segment>& segments, const std::vector<Expected>& expected, int rate,
           const Options& options, std::vector<std::string>* report) {
  std::vector<std::vector<Expected>> runs;
  for (const Expected& e : expected) {
    // Only neighbouring entries with the same number form a run: numbers 1, 1, 2, 1 make three
    // runs.
    if (runs.empty() || runs.back().back().run != e.run) runs.emplace_back();
    runs.back().push_back(e);
  }
  bool ok = true;
  if (runs.size() != segments.size()) {
    report->push_back(
        format("MISMATCH: %zu runs of tones asked for, %zu sounding stretches found "
               "(a gap inside a run, or a run swallowed or added)",
               runs.size(), segments.size()));
    ok = false;
  }
  // When the counts differ, the pairs that exist are still checked, but a run missing early shifts
  // the later ones onto the wrong segments, so they may report mismatches too.
  const std::size_t count = std::min(runs.size(), segments.size());
  for (std::size_t r = 0; r < count; ++r) {
    const Segment& seg = segments[r];
    std::vector<Tone> tones;
    if (!fit_run(seg, static_cast<int>(r), runs[r], rate, &tones)) {
      report->push_back(
          format("MISMATCH: run %d (at %.1f ms, %.2f ms long) cannot be split into the %zu tones asked",
                 runs[r].front().run, ms(seg.start, rate), ms(seg.end - seg.start, rate), runs[r].size()));
      ok = false;
      continue;
    }
    // Both times count from the start of the recording; a negative delay means the run sounded
    // before its asked time.
    const double delay = ms(tones.front().start, rate) - runs[r].front().start_ms;
    for (std::size_t t = 0; t < tones.size(); ++t) {
      const Expected& e = runs[r][t];
      const Tone& tone = tones[t];
      std::string problems;
      const double length_ms = ms(tone.length, rate);
      if (std::fabs(length_ms - e.length_ms) > options.length_tolerance_ms) problems += " length";
      // The tolerance is a share of the asked pitch: 0.01 allows 4 Hz either way at 400 Hz.
      // Without a whole half-wave there is no pitch to compare, so only the length and, for a
      // first tone, the delay can fail.
      if (tone.half_waves > 0 && std::fabs(tone.hz - e.hz) > options.pitch_tolerance * e.hz)
        problems += " pitch";
      // Later tones follow the first without a gap, so the delay is judged once per run. A
      // negative max_delay_ms switches off both limits, the early one included.
      if (t == 0 && options.max_delay_ms >= 0 &&
          (delay > options.max_delay_ms || delay < options.min_delay_ms)) {
        problems += " delay";
      }
      char pitch[32];
      if (tone.half_waves > 0) {
        std::snprintf(pitch, sizeof pitch, "%7.1f Hz", tone.hz);
      } else {
        // Ten characters wide, like the measured pitch, to keep the report's columns in line.
        std::snprintf(pitch, sizeof pitch, "%10s", "-");
      }
      char when[48] = "";
      if (t == 0) std::snprintf(when, sizeof when, "  delay %5.1f ms", delay);
      report->push_back(format(
          "run %2d  asked %4d Hz %5.1f ms  ->  %s %6.2f ms at %8.2f ms  %2d%s half-waves%s  %s", e.run, e.hz,
          e.length_ms, pitch, length_ms, ms(tone.start, rate), tone.half_waves, tone.cut ? "+cut" : "    ",
          when, problems.empty() ? "ok" : ("MISMATCH:" + problems).c_str()));
      if (!problems.empty()) ok = false;
    }
  }
  return ok;
}

}  // namespace tone_analysis
