// SPDX-License-Identifier: MIT
#include "tools/skylance-run/options.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/replay/key_script.h"

namespace skylance_run {

// Turns the command line into an options struct and supplies the usage texts. parse_options makes
// one pass over the arguments: switches set a flag at once, the other options take a value after
// '=' or from the next argument and convert it. Rules between options are tested only after that
// pass, so options that depend on each other may come in either order. The first fault ends the
// parsing with a message, and out may then be partly filled.
std::string synopsis(bool dumps) {
  return std::string(
             "skylance-run [--data DIR] [--seed N] [--keys FILE | --replay FILE] [--record FILE] [--frames "
             "N] ") +
         "[--trace FILE] " + (dumps ? "[--dump DIR (--dump-at LIST | --dump-all)] " : "") +
         "[--fail-alloc N] [--monkey SEED] [--start-score N] [--check] [--game-ends]";
}

// The first piece is made a std::string because + cannot join two character pointers. With dumps
// false the middle piece is empty, so the three dump options vanish.
std::string help_text(bool dumps) {
  return std::string(
             "Runs Skylance on the headless machine: no window, no sound, a virtual clock.\n"
             "\n"
             "  --data DIR        run in DIR, where the game's data files are (default: here)\n"
             "  --seed N          seed the game's random numbers with N instead of the clock\n"
             "  --keys FILE       key script: lines 'N down|up|tap KEY', '#' starts a comment;\n"
             "                    KEY: enter escape space up down left right s n, or 0xNN\n"
             "  --replay FILE     play a recorded run (its seed and key bytes) and print the\n"
             "                    final scores; status 4 when they differ from the recording\n"
             "  --game-ends       with --replay: print also where each game ended (the\n"
             "                    presentations made at its first game-over screen; 0: never)\n"
             "  --record FILE     write the run as a replay to FILE, as the window records it\n"
             "  --frames N        ask the program to quit after N presentations\n"
             "  --trace FILE      one JSON line per presentation\n") +
         (dumps ? "  --dump DIR        write presentations as DIR/NNNNNN.png (8-bit indexed)\n"
                  "  --dump-at LIST    ... those numbered in LIST (comma-separated)\n"
                  "  --dump-all        ... every one\n"
                : "") +
         "  --fail-alloc N    the N-th and every later game-object allocation fails\n"
         "  --monkey SEED     random presses of the game's keys (needs --frames)\n"
         "  --start-score N   each game's score becomes N after its first frame, to see\n"
         "                    what comes later in a game (the awards, the boss)\n"
         "  --check           check the object list and the game state after every\n"
         "                    presentation; a violation ends the run with status 3\n"
         "\n"
         "The exit status is the game's; 2 for a bad command line or an unreadable file.\n";
}

namespace {

// Reads "7,3,3" as 3 and 7. One piece that parse_unsigned refuses fails the whole list, and values
// then keeps the numbers read before it.
bool parse_list(std::string_view text, std::vector<std::uint64_t>& values) {
  values.clear();
  std::size_t pos = 0;
  while (true) {
    // With no comma left, find gives npos and min turns it into the text's length, which ends the
    // loop below. After a trailing comma, as in "5,", pos equals the length; substr still accepts
    // that and hands parse_unsigned an empty piece.
    const std::size_t comma = std::min(text.find(',', pos), text.size());
    std::uint64_t value = 0;
    if (!replay::parse_unsigned(text.substr(pos, comma - pos), std::numeric_limits<std::uint64_t>::max(),
                                value)) {
      return false;
    }
    values.push_back(value);
    if (comma == text.size()) break;
    pos = comma + 1;
  }
  // unique drops only neighbouring repeats, so the sort has to come first.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, options& out, std::string& error) {
  // Nothing from an earlier use of out remains. A value option given twice keeps its last value.
  out = options{};
  bool seen_dump_at = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    // Splits at the first '=': --seed=7 becomes arg --seed and value 7, and a later '=' stays in
    // the value. has_value is kept apart so that --keys= counts as given but empty and does not
    // take the next argument.
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    // arg has already lost its '=' part here, so --check=1 is reported as --check.
    auto flag = [&](bool& target) {
      if (has_value) {
        error = "option " + std::string(arg) + " takes no value";
        return false;
      }
      target = true;
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      if (!flag(out.help)) return false;
      continue;
    }
    if (arg == "--dump-all") {
      if (!flag(out.dump_all)) return false;
      continue;
    }
    if (arg == "--check") {
      if (!flag(out.check)) return false;
      continue;
    }
    if (arg == "--game-ends") {
      if (!flag(out.game_ends)) return false;
      continue;
    }

    // A name added here also needs a branch in the chain below, or its value would be read and
    // dropped without a message.
    static constexpr const char* kWithValue[] = {"--data",    "--seed",       "--keys",   "--frames",
                                                 "--replay",  "--record",     "--trace",  "--dump",
                                                 "--dump-at", "--fail-alloc", "--monkey", "--start-score"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue)) {
      error = "unknown option '" + std::string(argv[i]) + "'";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= argc) {
        error = "option " + std::string(arg) + " needs a value";
        return false;
      }
      // Advancing i keeps the loop from reading the value as an option. The value is taken as it
      // stands, even if it begins with dashes.
      value = argv[++i];
    }
    // Returns false in every case, so that a branch can set the message and leave in one
    // statement.
    auto bad = [&](const char* what) {
      error = "option " + std::string(arg) + ": '" + std::string(value) + "' is not " + what;
      return false;
    };
    auto need_text = [&](std::string& target) {
      if (value.empty()) return bad("a path");
      target = value;
      return true;
    };
    std::uint64_t number = 0;
    if (arg == "--data") {
      if (!need_text(out.data_dir)) return false;
    } else if (arg == "--keys") {
      if (!need_text(out.keys_file)) return false;
    } else if (arg == "--replay") {
      if (!need_text(out.replay_file)) return false;
    } else if (arg == "--record") {
      if (!need_text(out.record_file)) return false;
    } else if (arg == "--trace") {
      if (!need_text(out.trace_file)) return false;
    } else if (arg == "--dump") {
      if (!need_text(out.dump_dir)) return false;
    } else if (arg == "--seed") {
      if (!replay::parse_unsigned(value, std::numeric_limits<std::uint32_t>::max(), number)) {
        return bad("a number from 0 to 4294967295");
      }
      out.seed = static_cast<std::uint32_t>(number);
    } else if (arg == "--frames") {
      // The limit is that of the signed type, so the cast below cannot turn a large count
      // negative.
      if (!replay::parse_unsigned(value, std::numeric_limits<std::int64_t>::max(), number))
        return bad("a count");
      out.frames = static_cast<std::int64_t>(number);
    } else if (arg == "--fail-alloc") {
      // Allocations are counted from 1, so 0 is refused. The limit follows the platform's long,
      // which keeps the cast exact.
      if (!replay::parse_unsigned(value, std::numeric_limits<long>::max(), number) || number == 0) {
        return bad("a count from 1");
      }
      out.fail_alloc = static_cast<long>(number);
    } else if (arg == "--start-score") {
      if (!replay::parse_unsigned(value, std::numeric_limits<std::uint32_t>::max(), number)) {
        return bad("a number from 0 to 4294967295");
      }
      out.start_score = static_cast<std::uint32_t>(number);
    } else if (arg == "--monkey") {
      if (!replay::parse_unsigned(value, std::numeric_limits<std::uint64_t>::max(), number))
        return bad("a number");
      out.monkey = number;
    } else if (arg == "--dump-at") {
      if (!parse_list(value, out.dump_at)) return bad("a comma-separated list of presentation numbers");
      seen_dump_at = true;
    }
  }
  // Help skips the rules between options, but only once the whole line was read: --help followed
  // by an unknown option still fails.
  if (out.help) return true;
  if (seen_dump_at && out.dump_all) {
    error = "--dump-at and --dump-all exclude each other";
    return false;
  }
  if (!out.dump_dir.empty() && !seen_dump_at && !out.dump_all) {
    error = "--dump needs --dump-at LIST or --dump-all";
    return false;
  }
  if (out.dump_dir.empty() && (seen_dump_at || out.dump_all)) {
    error = "--dump-at and --dump-all need --dump DIR";
    return false;
  }
  // seed and monkey are tested for presence, not value, so --seed 0 conflicts with --replay too.
  if (!out.replay_file.empty() && (!out.keys_file.empty() || out.seed || out.monkey)) {
    error = "--replay brings its own seed and keys: no --keys, --seed or --monkey with it";
    return false;
  }
  if (!out.record_file.empty() && !out.replay_file.empty()) {
    error = "--replay plays a recorded run: no --record with it";
    return false;
  }
  if (out.game_ends && out.replay_file.empty()) {
    error = "--game-ends needs --replay";
    return false;
  }
  if (out.monkey && !out.frames) {
    error = "--monkey needs --frames (the monkey never ends a run by itself)";
    return false;
  }
  return true;
}

}  // namespace skylance_run
