// The window build's program: its command line and where its data files
// are, then the game's own program from start to end.
//
// The game reads its data files from the current folder. Where they are
// not there, the program changes to the first folder that holds them:
// SKYLANCE_DATA, then the folders found from the program's own place (an
// installed tree: ../share/skylance beside bin/ or games/; a build:
// data/ beside the program), so that an installed, unpacked or moved tree
// and a build all start from anywhere. --data DIR names the one folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/flow.h"
#include "platform/sdl/display.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/replay_entry.h"

#ifndef SKYLANCE_VERSION
#define SKYLANCE_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kBadCommandLine = 2;
constexpr int kNoData = 1;

// The files the game loads first: a folder that holds them is the one.
constexpr const char* kMarkers[] = {"play0.spr", "eng.fnt", "mugi.pcx"};

constexpr const char* kHelp =
    "Usage: skylance [OPTION]...\n"
    "A horizontally scrolling shoot-'em-up in the style of the early 1990s.\n"
    "\n"
    "Options:\n"
    "  --fullscreen   start on the whole screen\n"
    "  --window       start in a window\n"
    "  --data DIR     read the data files from DIR\n"
    "  --replay FILE  watch a recorded run (Escape ends it, Pause holds it)\n"
    "  --speed N      with --replay: 2 or 4 times as fast\n"
    "  --help         show this help and end\n"
    "  --version      show the version and end\n"
    "\n"
    "Controls: arrow keys move, Space fires, S switches the sound, Escape ends the\n"
    "game; Enter leaves the title and plays again from the game-over screen, N ends\n"
    "the program there; F11 or Alt+Enter: fullscreen on or off.\n"
    "\n"
    "Replays: every run is kept in $XDG_STATE_HOME/skylance/replays (or\n"
    "~/.local/state/skylance/replays), named by the date and time it started: the\n"
    "last 100 runs and every run that beat the best before it.\n"
    "\n"
    "Files: the 42 data files (*.spr, eng.fnt, mugi.pcx) are read from the current\n"
    "folder, else from SKYLANCE_DATA, else from the installed ../share/skylance\n"
    "beside the program (or data/ beside it in a build).\n"
    "\n"
    "Exit status: 0 a normal end, 1 a missing or damaged data file or no display,\n"
    "2 a wrong command line or a replay that cannot be shown, 3 the connection to the\n"
    "display was lost, 255 out of memory.\n";

struct Options {
  bool help = false;
  bool version = false;
  int fullscreen = -1;  // -1: as it was; 0: a window; 1: the whole screen
  std::string data;
  std::string replay;  // a replay to watch
  int speed = 0;       // 0: not given
};

// At most a few dozen characters of what the user typed, printable.
std::string quoted(const char* text) {
  std::string q;
  for (const char* p = text; *p && q.size() < 40; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    q += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  if (std::strlen(text) > 40) q += "...";
  return "'" + q + "'";
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o->help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o->version = true;
    } else if (std::strcmp(a, "--fullscreen") == 0) {
      o->fullscreen = 1;
    } else if (std::strcmp(a, "--window") == 0) {
      o->fullscreen = 0;
    } else if (std::strcmp(a, "--data") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "skylance: --data needs a folder (try --help)\n");
        return false;
      }
      o->data = argv[++i];
    } else if (std::strncmp(a, "--data=", 7) == 0 && a[7] != '\0') {
      o->data = a + 7;
    } else if (std::strcmp(a, "--replay") == 0) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "skylance: --replay needs a file (try --help)\n");
        return false;
      }
      o->replay = argv[++i];
    } else if (std::strcmp(a, "--speed") == 0) {
      const char* v = i + 1 < argc ? argv[i + 1] : "";
      if (std::strcmp(v, "1") != 0 && std::strcmp(v, "2") != 0 && std::strcmp(v, "4") != 0) {
        std::fprintf(stderr, "skylance: --speed takes 1, 2 or 4 (try --help)\n");
        return false;
      }
      o->speed = v[0] - '0';
      ++i;
    } else {
      std::fprintf(stderr, "skylance: unknown option %s (try --help)\n", quoted(a).c_str());
      return false;
    }
  }
  if (o->speed != 0 && o->replay.empty()) {
    std::fprintf(stderr, "skylance: --speed is for watching a replay: --replay FILE --speed N\n");
    return false;
  }
  return true;
}

bool holds_data(const fs::path& dir) {
  std::error_code ec;
  for (const char* name : kMarkers) {
    if (!fs::is_regular_file(dir / name, ec)) return false;
  }
  return true;
}

// Where the program itself is (the folder of its file).
fs::path program_folder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0 && std::strchr(argv0, '/')) self = fs::absolute(argv0, ec);
  return ec ? fs::path() : self.parent_path();
}

// Changes to the folder that holds the data files; false (with a message
// naming the folders looked in) where none does.
bool find_data(const Options& o, const char* argv0) {
  std::vector<fs::path> tried;
  std::error_code ec;
  if (!o.data.empty()) {
    tried.push_back(o.data);
  } else {
    tried.push_back(fs::current_path(ec));
    if (const char* env = std::getenv("SKYLANCE_DATA"); env && *env) tried.push_back(env);
    const fs::path here = program_folder(argv0);
    if (!here.empty()) {
      tried.push_back((here / ".." / "share" / "skylance").lexically_normal());
      tried.push_back(here / "data");
    }
  }
  for (const fs::path& dir : tried) {
    if (!holds_data(dir)) continue;
    fs::current_path(dir, ec);
    if (!ec) return true;
  }
  std::fprintf(stderr,
               "skylance: the data files (play0.spr, eng.fnt, mugi.pcx, ...) are in none of these "
               "folders:\n");
  for (const fs::path& dir : tried) std::fprintf(stderr, "  %s\n", dir.c_str());
  std::fprintf(stderr,
               "Start the game in the folder that holds them, or name it: skylance --data DIR, or\n"
               "SKYLANCE_DATA=DIR skylance. From the source, ./play builds them into build/release/data.\n");
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  platform::quit_signals::keep_on_past_file_size_limit();
  Options o;
  if (!parse(argc, argv, &o)) return kBadCommandLine;
  if (o.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (o.version) {
    std::printf("skylance %s\n", SKYLANCE_VERSION);
    return 0;
  }
  if (!o.replay.empty()) {  // named from here, read from the data folder
    std::error_code ec;
    const fs::path whole = fs::absolute(o.replay, ec);
    if (!ec) o.replay = whole.string();
  }
  if (!find_data(o, argc > 0 ? argv[0] : nullptr)) return kNoData;
  if (const int refused = platform::replay_entry::start(o.replay, o.speed == 0 ? 1 : o.speed); refused >= 0) {
    return refused;
  }
  if (o.fullscreen >= 0) platform::display::start_fullscreen(o.fullscreen == 1);
  const int status = skylance::run_program();
  platform::replay_entry::end();
  // Without a display the game ends at once, as at a quit request; the
  // display has said why.
  if (platform::display::failed_to_open()) return 1;
  return status;
}
