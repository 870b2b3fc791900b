// SPDX-License-Identifier: MIT
// skylance-run: the game's real program flow on the headless machine,
// driven by a key script or the monkey, with a trace and PNG dumps of what
// it presents.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/say.h"
#include "base/utf8_path.h"
#include "game/flow.h"
#include "game/hooks.h"
#include "game/objects.h"
#include "game/state.h"
#include "platform/common/os.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/replay/key_script.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/session.h"
#include "tools/skylance-run/check.h"
#include "tools/skylance-run/monkey.h"
#include "tools/skylance-run/options.h"
#include "tools/skylance-run/png_dump.h"
#include "tools/skylance-run/trace.h"

namespace {

using namespace skylance_run;

constexpr int kStatusUsage = 2;
constexpr int kStatusCheckFailed = 3;
constexpr int kStatusReplayDiffers = 4;

int usage_error(const std::string& problem) {
  skylance::say("%s (usage: %s)", problem.c_str(), synopsis(can_write_png()).c_str());
  return kStatusUsage;
}

int failure(const std::string& problem) {
  skylance::say("%s", problem.c_str());
  return kStatusUsage;
}

std::string system_error() { return std::strerror(errno); }

struct run_outputs {
  std::FILE* trace = nullptr;
  std::FILE* record = nullptr;  // the run's replay goes there at its end
  std::string dump_dir;         // absolute; empty: no dumps
  std::vector<std::uint64_t> dump_at;
  bool dump_all = false;
  bool check = false;
  std::optional<std::uint32_t> start_score;
  int scored_game = 0;                // the last game whose score was set
  std::vector<std::uint32_t> scores;  // each game's score at its last presentation in play or game over
  // Each game's end: the presentations made when its game-over screen first showed (0: not yet).
  std::vector<std::uint64_t> ends;
};

run_outputs outputs;

// Ends the run at once from inside a presentation: what is written so far
// stays written. The game's state may be broken (a failed check), so no
// clean-up of it is attempted.
[[noreturn]] void end_run_now(int status) {
  if (outputs.trace) std::fflush(outputs.trace);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

void on_presentation(const platform::headless::Presentation& p) {
  if (outputs.record) replay::session::presented(p.screen);
  const std::vector<tone_call> tones = take_tones();
  if (outputs.trace) {
    const std::string line = trace_line(p, tones) + "\n";
    std::fwrite(line.data(), 1, line.size(), outputs.trace);
  }
  if (!outputs.dump_dir.empty() &&
      (outputs.dump_all || std::binary_search(outputs.dump_at.begin(), outputs.dump_at.end(), p.number))) {
    std::string error;
    if (!write_indexed_png(dump_path(outputs.dump_dir, p.number), p.screen, p.palette, error)) {
      failure("cannot write the dump " + error);
      end_run_now(kStatusUsage);
    }
  }
  if (outputs.start_score && skylance::shown_screen == skylance::screen_kind::playing &&
      skylance::game_number != outputs.scored_game) {
    outputs.scored_game = skylance::game_number;
    skylance::score = *outputs.start_score;
  }
  // Each game's score as a recording keeps it, to compare with the replay's.
  const replay::session::game_probe game = replay::session::probe_of<skylance::probe_run>();
  replay::session::keep_score(outputs.scores, game);
  if (game.game > 0) {
    outputs.ends.resize(std::max<std::size_t>(outputs.ends.size(), static_cast<std::size_t>(game.game)), 0);
    std::uint64_t& end = outputs.ends[static_cast<std::size_t>(game.game) - 1];
    if (game.game_over && end == 0) end = p.number + 1;
  }
  if (outputs.check) {
    const std::string problem = check_invariants();
    if (!problem.empty()) {
      skylance::say("check failed at presentation %llu: %s", static_cast<unsigned long long>(p.number),
                    problem.c_str());
      end_run_now(kStatusCheckFailed);
    }
  }
}

// " S1 S2 ...": every score, or where a message quotes a replay's list (of
// any length), the first few and how many there are.
std::string score_list(const std::vector<std::uint32_t>& scores, std::size_t most = SIZE_MAX) {
  std::string text;
  for (std::size_t i = 0; i < scores.size() && i < most; ++i)
    text.append(" ").append(std::to_string(scores[i]));
  if (scores.size() > most) text += " ... (" + std::to_string(scores.size()) + " games)";
  return text;
}

// Prints the replayed run's final scores; a complete replay whose scores or
// length differ from the recording's is a failed check, unless the run here
// ended in a failure of its own.
int replay_verdict(const replay::replay& recorded, const options& opt, int status) {
  std::printf("scores%s\n", score_list(outputs.scores).c_str());
  if (opt.game_ends) {
    std::string ends;
    for (std::size_t i = 0; i < outputs.scores.size(); ++i)
      ends.append(" ").append(std::to_string(i < outputs.ends.size() ? outputs.ends[i] : 0));
    std::printf("ends%s\n", ends.c_str());
  }
  if (status != 0) return status;  // the run failed here (out of memory, say): that is the answer
  const std::uint64_t made = platform::headless::presentations_made();
  // Cut by --frames before the recorded end: a part of the run was asked
  // for. A limit at or past the recorded end only bounds the run, and a
  // run that reaches it did not end where it was recorded to.
  const bool cut_here = opt.frames && static_cast<std::uint64_t>(*opt.frames) == made &&
                        (!recorded.end || made < recorded.end->presentations);
  if (recorded.end && !cut_here) {
    std::string differs;
    if (recorded.head.scores && *recorded.head.scores != outputs.scores) {
      constexpr std::size_t kShown = 12;
      differs = "scores" + score_list(*recorded.head.scores, kShown) + " recorded, scores" +
                score_list(outputs.scores, kShown) + " replayed";
    } else if (recorded.end->presentations != made) {
      differs = std::to_string(recorded.end->presentations) + " presentations recorded, " +
                std::to_string(made) + " replayed";
    }
    if (!differs.empty()) {
      skylance::say("%s does not replay as recorded: %s", opt.replay_file.c_str(), differs.c_str());
      return kStatusReplayDiffers;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  skylance::set_program_name("skylance-run");  // the game's messages too: this program says them
  options opt;
  std::string error;
  if (!parse_options(argc, argv, opt, error)) return usage_error(error);
  if (opt.help) {
    std::printf("usage: %s\n\n%s", synopsis(can_write_png()).c_str(), help_text(can_write_png()).c_str());
    return 0;
  }

  // Every path of the command line is taken from the folder the runner was
  // started in, before it moves into the data folder.
  std::vector<platform::headless::KeyEvent> events;
  if (!opt.keys_file.empty()) {
    std::string text;
    std::string why;
    if (!replay::read_key_script(opt.keys_file, text, why)) {
      return failure("cannot read the key script " + opt.keys_file + ": " + why);
    }
    replay::key_script_error script_error;
    if (!replay::parse_key_script(text, events, script_error)) {
      return failure(opt.keys_file + ":" + std::to_string(script_error.line) + ": " + script_error.message);
    }
  }

  std::optional<replay::replay> recorded;
  if (!opt.replay_file.empty()) {
    std::string text;
    std::string why;
    if (!replay::read_replay(opt.replay_file, text, why)) {
      return failure("cannot read the replay " + opt.replay_file + ": " + why);
    }
    recorded.emplace();
    replay::replay_error replay_error;
    if (!replay::parse_replay(text, *recorded, replay_error)) {
      return failure(opt.replay_file + ":" + std::to_string(replay_error.line) + ": " + replay_error.message);
    }
    events = recorded->events;
  }

  if (!opt.dump_dir.empty()) {
    if (!can_write_png()) return failure("this build of skylance-run writes no PNG dumps (it has no libpng)");
    const std::filesystem::path dump_dir = skylance::utf8_path(opt.dump_dir);
    std::error_code ec;
    std::filesystem::create_directories(dump_dir, ec);
    if (!std::filesystem::is_directory(dump_dir)) {
      return failure("cannot create the dump folder " + opt.dump_dir + (ec ? ": " + ec.message() : ""));
    }
    if (::access(opt.dump_dir.c_str(), W_OK | X_OK) != 0) {
      return failure("cannot write into the dump folder " + opt.dump_dir + ": " + system_error());
    }
    outputs.dump_dir = skylance::utf8_text(std::filesystem::absolute(dump_dir, ec));
    outputs.dump_at = opt.dump_at;
    outputs.dump_all = opt.dump_all;
  }

  if (!opt.trace_file.empty()) {
    outputs.trace = platform::os::open_file(opt.trace_file, "wb");
    if (outputs.trace == nullptr)
      return failure("cannot write the trace " + opt.trace_file + ": " + system_error());
  }
  if (!opt.record_file.empty()) {
    outputs.record = platform::os::open_file(opt.record_file, "wb");
    if (outputs.record == nullptr) {
      if (outputs.trace) std::fclose(outputs.trace);
      return failure("cannot write the replay " + opt.record_file + ": " + system_error());
    }
  }
  outputs.check = opt.check;
  outputs.start_score = opt.start_score;

  std::error_code entered;
  if (!opt.data_dir.empty() &&
      (std::filesystem::current_path(skylance::utf8_path(opt.data_dir), entered), entered)) {
    const std::string problem = "cannot enter the data folder " + opt.data_dir + ": " + entered.message();
    if (outputs.trace) std::fclose(outputs.trace);
    if (outputs.record) std::fclose(outputs.record);
    return failure(problem);
  }

  std::optional<std::int64_t> frames = opt.frames;
  if (recorded) {
    if (std::string refused; !replay::same_data_files(recorded->head, replay::data_digest("."),
                                                      opt.replay_file, "replay", refused)) {
      if (outputs.trace) std::fclose(outputs.trace);
      return failure(refused);
    }
    // Said once nothing refuses the replay any more: a refusal is the one answer.
    if (!recorded->end) {
      const std::string where =
          recorded->cut_mid_line
              ? std::to_string(recorded->lines + 1) + ": cut short in the middle of the line"
              : std::to_string(recorded->lines) + ": cut short after this line";
      skylance::say("%s:%s (the run did not end): replaying up to where it ends", opt.replay_file.c_str(),
                    where.c_str());
    }
    // The replay states where its run ends (replay_file.h): the run here
    // stops there at the latest, whatever the bytes do.
    const auto last = static_cast<std::int64_t>(replay::presentations_to_play(*recorded));
    if (!frames || last < *frames) frames = last;
    skylance::fix_random_seed(recorded->head.seed);
  }

  namespace headless = platform::headless;
  headless::reset();
  headless::set_key_events(std::move(events));
  if (frames) {
    headless::set_frame_limit(*frames);  // 0: the quit request stands before the first frame
  }
  if (opt.monkey) headless::set_key_source(make_monkey(*opt.monkey));
  headless::set_present_hook(on_presentation);
  // A recorded run names the seed it took, as the window's does: without
  // --seed, one of the system's.
  const std::optional<std::uint32_t> seed = opt.seed ? opt.seed
                                            : outputs.record
                                                ? std::optional<std::uint32_t>(std::random_device{}())
                                                : std::nullopt;
  if (seed) {
    skylance::fix_random_seed(*seed);
  } else if (!recorded) {
    skylance::unfix_random_seed();
  }
  if (outputs.record) {
    // The window's recording, in memory: every byte that reaches the
    // handler at its position, the presentations and waits counted by it.
    // (A recorded run always has its seed, above; value_or keeps GCC's
    // optimiser from warning that it may not.)
    replay::session::record_in_memory(seed.value_or(0), replay::data_digest("."),
                                      replay::session::probe_of<skylance::probe_run>);
    headless::set_deliver_hook([](std::uint8_t byte) { replay::session::byte_delivered(byte); });
    headless::set_wait_hook([] { replay::session::waiting(); });
  }
  skylance::set_fail_alloc(opt.fail_alloc.value_or(0));
  start_recording();

  const int status = skylance::run_program();

  stop_recording();
  headless::set_present_hook(nullptr);
  if (outputs.record) {
    replay::session::finish(platform::quit_requested());
    const std::string text = replay::session::recorded_text();
    const bool written = std::fwrite(text.data(), 1, text.size(), outputs.record) == text.size();
    if (std::fclose(outputs.record) != 0 || !written || text.empty()) {
      return failure("writing the replay " + opt.record_file + " failed");
    }
  }
  if (outputs.trace) {
    const bool write_failed = std::ferror(outputs.trace) != 0;
    if (std::fclose(outputs.trace) != 0 || write_failed)
      return failure("writing the trace " + opt.trace_file + " failed");
  }
  if (recorded) return replay_verdict(*recorded, opt, status);
  return status;
}
