// SPDX-License-Identifier: MIT
// A replay: one run of the program as a file, exact enough that the
// headless runner gives the very same frames.
//
// It is a key script of skylance-run (every byte that reached the keyboard
// handler, at its position) with the rest in comment lines, so that
// `skylance-run --seed S --keys FILE` reads it unchanged:
//
//   # Skylance replay version 1.0.0 data 5b1f0c9e2d7a4e61 seed 40321 scores 1230 560
//   0 0x1c  # enter down
//   1 0x9c  # enter up
//   57.2 0x39  # space down     (in the second sound cue of the frame after 57 presentations)
//   # end 5410 quit
//
// The header names the program's version, a digest of the data files the
// run read, the seed of the random numbers and the final score of every
// game (absent while the run is being recorded). The end line gives the
// presentations made and whether the run was ended from outside (the window
// closed): then the runner asks it to quit at the same point.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/replay/key_event.h"

namespace replay {

struct header {
  std::string version;  // the program's version
  std::string data;     // digest of the data files (16 hex digits)
  std::uint32_t seed = 0;
  std::optional<std::vector<std::uint32_t>> scores;  // each game's final score; none while recording
};

struct run_end {
  std::uint64_t presentations = 0;
  bool quit = false;  // ended from outside, not by the player's N
};

struct replay {
  header head;
  std::vector<KeyEvent> events;
  std::optional<run_end> end;  // none: the file was cut short (a crash)
  int lines = 0;               // whole lines read
  bool cut_mid_line = false;   // the last line was cut in the middle and left out
};

// The longest run a replay may state, in presentations: over 25 days at
// the window's 30 a second, far beyond any real run, and short enough that
// a damaged position is refused rather than played for ever.
inline constexpr std::uint64_t kMostPresentations = std::uint64_t{1} << 26;

struct replay_error {
  int line = 0;  // from 1
  std::string message;
};

// The lines of a replay, each ending in a newline.
std::string header_line(const header& head);
std::string event_line(const KeyEvent& event);
std::string end_line(const run_end& end);

// The largest replay read (the web page takes no more either): days of
// play, small enough that a wrong file cannot fill the memory.
inline constexpr std::uint64_t kMaxReplayBytes = std::uint64_t{16} << 20;

// The longest header line read where only the header is wanted (the
// kept-replays rule): a run of tens of thousands of games.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{1} << 20;

// The header line of a replay file read from `in` (a file's start), with
// its newline; empty where there is none within kMaxHeaderBytes bytes. No
// more is read than that, whatever the file holds, and of a file that does
// not open as a replay no more than its first bytes.
std::string read_header_line(std::istream& in);

// Reads the replay at `path` (a regular file of at most kMaxReplayBytes,
// read_key_script). On a fault: false, with what is wrong in `error`
// (without the path).
bool read_replay(const std::string& path, std::string& text, std::string& error);

// Reads the text of a replay. A last line without its newline is the mark
// of a run cut short (the writer ends every line) and is left out. On a
// fault (an empty file, no header, a damaged line): false, with the line.
bool parse_replay(std::string_view text, replay& out, replay_error& error);

// Where playing `r` ends, in presentations made: where the recorded run
// was ended from outside; one past its end line for a run ended by the
// player (a faithful replay has ended by itself before); one past the last
// key byte of a replay cut short.
std::uint64_t presentations_to_play(const replay& r);

// The data files a run reads, in the order the game loads them.
std::vector<std::string> data_file_names();

// A digest (64-bit FNV-1a of each file's name and bytes, 16 hex digits) of
// the data files in `folder`. A file that cannot be read counts as empty:
// the digest then differs from the one of the real files.
std::string data_digest(const std::string& folder);

// Whether the run of `head` read the data files of digest `here` (the
// data_digest of the program's own, computed once at its start). Where it
// did not: false, and in `message` why the replay `name` is refused ("NAME
// was recorded by Skylance V with other data files (...): it would not VERB
// that run"), for the one who asked to see it.
bool same_data_files(const header& head, const std::string& here, const std::string& name, const char* verb,
                     std::string& message);

// The version of this build of the program.
const char* program_version();

}  // namespace replay
