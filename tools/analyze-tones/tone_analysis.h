// SPDX-License-Identifier: MIT
// Finding the speaker's tones in a recording.
//
// The recording is split into sounding stretches (segments) separated by
// silence. Inside a segment the edges of the square wave are found (zero
// crossings, interpolated between samples, and the onset and end of the
// sound); the stretches between edges are half-waves. A tone is a row of
// half-waves of one length, possibly followed by one shorter one where the
// tone was cut off; its pitch is rate / (2 * half-wave). Times are in
// samples inside, in milliseconds in the reports.
//
// Without a list of expected tones the split of a segment into tones is a
// best guess: a tone cut off inside its half-wave can look like the first
// half-wave of a higher tone that follows. With the list, each run of
// expected tones is fitted to its segment (the best split into exactly those
// tones) and checked.
#pragma once

#include <string>
#include <vector>

namespace tone_analysis {

struct Segment {
  double start = 0;           // sample time of the onset
  double end = 0;             // sample time of the end
  std::vector<double> edges;  // start, every zero crossing, end
};

struct Tone {
  double start = 0;    // samples
  double length = 0;   // samples
  double hz = 0;       // 0 when not measurable (no whole half-wave)
  int half_waves = 0;  // whole half-waves
  bool cut = false;    // ends with a cut-off half-wave
  int segment = 0;     // index of its segment
};

struct Expected {
  double start_ms = 0;  // when the game asked for it (see the cue demo)
  int hz = 0;
  double length_ms = 0;
  int run = 0;  // tones with the same run number follow each other with nothing between
};

struct Options {
  double threshold = 0.5;    // of the peak level: the level that counts as sounding
  double min_gap_ms = 0.25;  // a shorter dip below the threshold is not silence
  double pitch_tolerance = 0.01;
  double length_tolerance_ms = 1.0;
  double max_delay_ms = -1;    // < 0: the delay is not checked
  double min_delay_ms = -5.0;  // a run may appear this much "early": what the scaling of an
                               // unevenly paced audio clock leaves over
};

// Reads raw little-endian samples: format "s16" or "f32", `channels`
// interleaved (channel 0 is analysed). Returns false with a message.
bool read_raw(const std::string& path, const std::string& format, int channels, std::vector<float>* samples,
              std::string* error);

// Lines "start_ms hz length_ms run"; '#' starts a comment. A line
// "duration MS" tells how long (by the asking program's clock) the
// recording ran: the asked start times are then scaled to the recording's
// own length, for audio clocks that run at a slightly different pace from
// the system clock (SDL's disk driver runs slow by the time it oversleeps
// each buffer). *duration_ms is 0 without such a line.
bool read_expected(const std::string& path, std::vector<Expected>* expected, double* duration_ms,
                   std::string* error);

std::vector<Segment> find_segments(const std::vector<float>& samples, int rate, const Options& options);

// The best-guess split of every segment into tones.
std::vector<Tone> split_tones(const std::vector<Segment>& segments, int rate);

// Checks the recording against the expected tones. Writes a report line per
// tone into `report` and returns true if everything matched.
bool check(const std::vector<Segment>& segments, const std::vector<Expected>& expected, int rate,
           const Options& options, std::vector<std::string>* report);

}  // namespace tone_analysis
