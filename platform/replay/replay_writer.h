// SPDX-License-Identifier: MIT
// Records one run of the program as a replay in a folder, as it goes.
//
// The run is written to NAME.replay.part, a line per key byte, appended and
// handed to the system at most once per presentation (from the first on),
// so that a crash of the program keeps the replay up to the crash. When the run ends the
// whole replay (its header now with the final scores) is written to
// NAME.replay in one rename, the part removed, and the folder trimmed to
// the replays worth keeping (kept_replays.h). A part left by a run that
// crashed is completed as it stands when the next run starts.
//
// NAME is the local date and time the run started, YYYYMMDD-HHMMSS (with
// "-2", "-3", ... for a second run started within the same second). A run
// never takes a name before the newest replay in the folder: on a clock
// that went back it follows that one with its next "-N", and a clock before
// 1970 or past the year 9999 gives the nearest date a name holds; either is
// said once.
//
// Nothing here stops the game: a folder that cannot be made or written, a
// full disk, print one line on the standard error, once, and the run goes
// on unrecorded. So does a replay that has grown to the most a replay may
// hold (kMaxReplayBytes, what every reader takes), or a run as long as a
// replay may state (kMostPresentations, 25 days): it is finished there, as
// a run ended from outside at that presentation, so that it plays back.
//
// A recording can also be kept in memory only (the web page, which has no
// folder): the same lines, handed out by text().
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/common/os.h"
#include "platform/replay/replay_file.h"

namespace replay {

struct recording {
  std::string folder;
  std::string name;              // NAME.replay, once started
  platform::os::held_file part;  // the part file, held while the run lasts
  std::string head;              // the header line without the scores
  std::string body;              // every line after the header
  std::size_t written = 0;       // bytes of body already in the part file
  bool failed = false;           // said so once; nothing more is written
  bool opened = false;           // the folder and the part file made (or given up)
  std::time_t started = 0;       // the run's start, for its name
  bool finished = false;
  // Set by start(): make the folder and the part file, and write the
  // finished replay into the folder (pointers, so that a program that
  // records only in memory links none of it: no folders, no files).
  void (*open)(recording& rec) = nullptr;
  void (*complete)(recording& rec, const std::string& whole) = nullptr;
  bool in_memory = false;                                 // no file: text() hands the replay out
  std::uint64_t limit = kMaxReplayBytes;                  // the whole replay's most bytes
  std::uint64_t most_presentations = kMostPresentations;  // the longest run it holds
  std::uint64_t presentations = 0;                        // made so far
  std::string whole;                                      // in memory, once finished: the complete replay
};

// The folder of the user's replays: $XDG_STATE_HOME/skylance/replays, or
// ~/.local/state/skylance/replays. Empty when neither can be found.
std::string default_folder();

// Starts recording a run in `folder` at time `now`. Nothing is made on the
// disk until the run's first presentation: the folder (made if missing)
// and the part file come then.
void start(recording& rec, const std::string& folder, const header& head, std::time_t now);

// Starts recording a run in memory.
void start_in_memory(recording& rec, const header& head);

// A byte handed to the game at its position; `scores` as they stand (the
// room the header needs). A byte for which the replay has no room any more
// finishes it at the byte's presentation, as a run ended from outside, and
// says so once.
void add_byte(recording& rec, const KeyEvent& event, const std::vector<std::uint32_t>& scores = {});

// At each presentation: what was recorded since the last one goes to the
// file; `scores` as they stand. A run that reaches the longest a replay
// may state (most_presentations) is finished there, as a run ended from
// outside, and says so once.
void presented(recording& rec, const std::vector<std::uint32_t>& scores = {});

// A run that never showed anything (no display): its part is removed.
void discard(recording& rec);

// At the end of the run: the replay completed with its scores and end line.
void finish(recording& rec, const std::vector<std::uint32_t>& scores, const run_end& end);

// A recording in memory as a replay: while the run goes on its header
// without scores and its bytes so far; once finished, the whole replay.
std::string text(const recording& rec);

// A recording in memory while the run goes on, its header with the scores
// of the games so far: it ranks where it is kept as the whole replay would,
// and is a run cut short (no end line). Once finished, the whole replay.
std::string text_so_far(const recording& rec, const std::vector<std::uint32_t>& scores);

}  // namespace replay
