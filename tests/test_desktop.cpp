// SPDX-License-Identifier: MIT
// The window build's command line and its search for the data folder
// (platform/desktop): every option, the wrong ones, and the order of the
// folders looked in, on folders made for each case.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets/sprite_catalogue.h"
#include "data_fixture.h"
#include "platform/desktop/command_line.h"
#include "platform/desktop/data_folder.h"
#include "platform/desktop/message_log.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one parse. The tests read `o` after a success and `problem` after a refusal, so `ok`
// has to be checked first.
struct parsed {
  bool ok;
  desktop::options o;
  std::string problem;
};

// Puts a program name in front, since a command line's first entry is the program itself and not
// an option. `args` is taken by value, so the insertion leaves the caller's table row as it was.
parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "skylance");
  std::vector<const char*> argv;
  // These pointers lead into the strings of `args`, which must therefore stay unchanged until the
  // parser has returned. No null pointer closes the array, unlike the argv that main gets, so the
  // count is the parser's only bound.
  for (const std::string& a : args) argv.push_back(a.c_str());
  parsed p{};
  p.ok = desktop::parse_command_line(static_cast<int>(argv.size()), argv.data(), p.o, p.problem);
  return p;
}

TEST(CommandLine, EveryOptionSetsWhatItNames) {
  // The members stand in the order of the values in the rows below. `scores` and `scale` come last
  // and have defaults, so that rows about other options can leave them out.
  struct want {
    std::vector<std::string> args;
    bool help, version;
    int fullscreen;
    std::string data, replay;
    int speed;
    bool scores = false;
    int scale = 0;
  };
  // A value that no option has set is -1 for `fullscreen`, where 0 already means --window, and 0
  // for `speed` and `scale`. Each row states all the fields, so an option that changes a second
  // one by mistake is noticed too.
  const want cases[] = {
      {{}, false, false, -1, "", "", 0},
      {{"--help"}, true, false, -1, "", "", 0},
      {{"-h"}, true, false, -1, "", "", 0},
      {{"--version"}, false, true, -1, "", "", 0},
      {{"--fullscreen"}, false, false, 1, "", "", 0},
      {{"--window"}, false, false, 0, "", "", 0},
      {{"--fullscreen", "--window"}, false, false, 0, "", "", 0},  // the last one counts
      {{"--data", "/srv/skylance data"}, false, false, -1, "/srv/skylance data", "", 0},
      {{"--data=d"}, false, false, -1, "d", "", 0},
      {{"--data", "--window"}, false, false, -1, "--window", "", 0},  // a folder may look like an option
      {{"--replay", "run.replay"}, false, false, -1, "", "run.replay", 0},
      {{"--replay", "r", "--speed", "1"}, false, false, -1, "", "r", 1},
      {{"--speed", "4", "--replay", "r"}, false, false, -1, "", "r", 4},
      {{"--window", "--data", "d", "--replay", "r", "--speed", "2"}, false, false, 0, "d", "r", 2},
      {{"--replay", "best", "--speed", "4"}, false, false, -1, "", "best", 4},
      {{"--scores"}, false, false, -1, "", "", 0, true},
      {{"--data", "d", "--scores"}, false, false, -1, "d", "", 0, true},
      {{"--scale", "1"}, false, false, -1, "", "", 0, false, 1},
      {{"--scale", "8", "--window"}, false, false, 0, "", "", 0, false, 8},
  };
  for (const want& w : cases) {
    std::string line;
    for (const std::string& a : w.args) line += a + " ";
    SCOPED_TRACE(line);
    const parsed p = parse(w.args);
    // Ends the test at the first refused row and shows the parser's reason, since the options of a
    // refused line say nothing worth comparing.
    ASSERT_TRUE(p.ok) << p.problem;
    EXPECT_EQ(p.o.help, w.help);
    EXPECT_EQ(p.o.version, w.version);
    EXPECT_EQ(p.o.fullscreen, w.fullscreen);
    EXPECT_EQ(p.o.data, w.data);
    EXPECT_EQ(p.o.replay, w.replay);
    EXPECT_EQ(p.o.speed, w.speed);
    EXPECT_EQ(p.o.scores, w.scores);
    EXPECT_EQ(p.o.scale, w.scale);
  }
}

TEST(CommandLine, AWrongOneIsRefusedWithWhatIsWrong) {
  // The messages are compared whole. 22 and 12 begin with a digit that would be accepted alone, so
  // the entire value has to be judged. Control characters are shown as question marks, and an
  // unknown option of 50 characters is cut to 40 and three dots. The literal with two question
  // marks is split because, joined before the quote, they would form a trigraph in older C++.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--fly"}, "unknown option '--fly' (try --help)"},
      {{"fly"}, "unknown option 'fly' (try --help)"},
      {{"--data"}, "--data needs a folder (try --help)"},
      {{"--data", ""}, "--data needs a folder (try --help)"},
      {{"--data="}, "unknown option '--data=' (try --help)"},
      {{"--replay"}, "--replay needs a file, best or a rank (try --help)"},
      {{"--scores", "--replay", "best"},
       "--scores lists the best runs, --replay watches one: one of them at a time"},
      {{"--replay", "r", "--speed"}, "--speed takes 1, 2 or 4 (try --help)"},
      {{"--replay", "r", "--speed", "3"}, "--speed takes 1, 2 or 4 (try --help)"},
      {{"--replay", "r", "--speed", "22"}, "--speed takes 1, 2 or 4 (try --help)"},
      {{"--speed", "2"}, "--speed is for watching a replay: --replay FILE --speed N"},
      {{"--scale"}, "--scale takes a whole number from 1 to 8 (try --help)"},
      {{"--scale", "0"}, "--scale takes a whole number from 1 to 8 (try --help)"},
      {{"--scale", "9"}, "--scale takes a whole number from 1 to 8 (try --help)"},
      {{"--scale", "12"}, "--scale takes a whole number from 1 to 8 (try --help)"},
      {{"--\x01\x7f"},
       "unknown option '--?"
       "?' (try --help)"},
      {{std::string(50, 'x')}, "unknown option '" + std::string(40, 'x') + "...' (try --help)"},
  };
  for (const auto& [args, problem] : cases) {
    // Needs at least one argument in every row, because front() of an empty vector is undefined.
    SCOPED_TRACE(args.front());
    const parsed p = parse(args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.problem, problem);
  }
}

TEST(CommandLine, TheHelpCountsTheDataFilesFromTheCatalogue) {
  const std::string help = desktop::help_text();
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the usage line.
  EXPECT_EQ(help.rfind("Usage: skylance [OPTION]...\n", 0), 0u);
  // The number comes from the size of the list itself, so the test stays right when a data file is
  // added and fails if the help has a fixed number.
  EXPECT_NE(help.find("the " + std::to_string(skylance::data_files.size()) + " data files"),
            std::string::npos)
      << help;
  for (const char* option : {"--fullscreen", "--window", "--data DIR", "--replay FILE", "--replay best",
                             "--scores", "--speed N", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The words of a text: runs of letters, digits and the signs that names,
// paths and options are made of, without a full stop or comma at the end.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> all;
  std::string w;
  // Closes the word gathered so far. "settings." is stored as "settings", while "..." shrinks to
  // nothing and is dropped, as is the empty word between two separators.
  auto done = [&] {
    while (!w.empty() && (w.back() == '.' || w.back() == ',')) w.pop_back();
    if (!w.empty()) all.push_back(w);
    w.clear();
  };
  for (char c : text) {
    // The plus sign keeps "Alt+Enter" in one piece, while "--data=DIR" falls apart into "--data"
    // and "DIR" because the equals sign is not listed. The cast is needed since isalnum is
    // undefined for negative values other than EOF.
    const bool part = std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_-+./*~$", c) != nullptr;
    // strchr also finds the null that ends its list, so a null character in the text would count
    // as part of a word without the second test.
    if (part && c != '\0') {
      w += c;
    } else {
      done();
    }
  }
  // A word that runs up to the end of the text has no separator after it and would be lost without
  // this call.
  done();
  return all;
}

bool starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool ends(const std::string& s, const char* suffix) {
  // The length is compared before the subtraction, which would wrap round to a huge position for a
  // string shorter than the suffix.
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The leading run of `s` made of the characters in `set`.
std::string run_of(const std::string& s, const char* set) {
  // If the very first character is outside the set, the result is empty, which the pickers below
  // use to mean that the word names nothing.
  std::size_t n = 0;
  while (n < s.size() && std::strchr(set, s[n]) != nullptr) ++n;
  return s.substr(0, n);
}

// What a text names of one kind (`pick` gives the name in a word, or "").
std::set<std::string> named(const std::string& text,
                            const std::function<std::string(const std::string&)>& pick) {
  // A set, so that neither the order nor the number of mentions matters when two texts are
  // compared.
  std::set<std::string> all;
  for (const std::string& w : words(text)) {
    if (std::string n = pick(w); !n.empty()) all.insert(n);
  }
  return all;
}

// The piece begins with `from` itself and stops before `to`. Without `from` it is empty; without
// `to` it goes on to the end of the text.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  // The search starts behind `from`, so an end mark that also occurs inside the start mark is not
  // taken for the end.
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Goes on behind the text just put in, so a replacement that contains `what` is not replaced
// again. `what` must not be empty: an empty string is found at every position and the loop would
// not end.
std::string replaced(std::string s, const std::string& what, const std::string& with) {
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size())) {
    s.replace(at, what.size(), with);
  }
  return s;
}

// Sorts the words of both texts into kinds and compares the two sets of each kind in both
// directions, so that a name added to one text alone is reported together with the text that lacks
// it.
TEST(CommandLine, TheManualPageAndTheHelpNameTheSameThings) {
  std::string manual = fixture::read_file(SKYLANCE_SOURCE_DIR "/packaging/skylance.6");
  ASSERT_FALSE(manual.empty());
  // The manual's source writes a hyphen as a backslash and a hyphen. Left so, "\-\-data" would be
  // split at the backslashes into "-" and "-data" and would not be seen as an option.
  manual = replaced(manual, "\\-", "-");
  manual = replaced(manual, "@SKYLANCE_INSTALLED_DATA_DIR@", "");  // filled in by the build
  const std::string help = desktop::help_text();
  const char* lower = "abcdefghijklmnopqrstuvwxyz";
  const char* upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  // The settings without a telling prefix. Those that begin with window_, key_ or pad_ are
  // recognised by the picker itself and need no entry here.
  const std::set<std::string> settings = {"volume", "fullscreen", "pause_on_focus_loss", "gamepad"};
  // Key names look like ordinary words, so only those listed here are compared. A new key has to
  // be added here, and in the README test's own list, before its absence from a text can be
  // noticed.
  const std::set<std::string> keys = {"F1",        "F11",        "Alt+Enter", "Pause", "P",
                                      "Escape",    "Enter",      "Space",     "N",     "S",
                                      "Ctrl+plus", "Ctrl+minus", "Ctrl+Q"};
  // Each picker gets one word and returns the name in it, or an empty string. They hold references
  // to the sets and letter lists above, which therefore have to live as long as this table.
  const std::pair<const char*, std::function<std::string(const std::string&)>> kinds[] = {
      {"options",
       [&](const std::string& w) { return starts(w, "--") ? "--" + run_of(w.substr(2), lower) : ""; }},
      {"variables",
       [&](const std::string& word) {
         // Drops a leading dollar sign, and run_of then stops at the first character that no
         // variable name has: "$XDG_DATA_HOME/skylance" counts as XDG_DATA_HOME, the same as the
         // bare name.
         const std::string w = starts(word, "$") ? word.substr(1) : word;
         return starts(w, "XDG_") || starts(w, "SKYLANCE_") || starts(w, "SDL_") ? run_of(w, upper) : "";
       }},
      {"settings",
       [&](const std::string& w) {
         // The whole word must be made of small letters and underscores, which is what the
         // comparison of `n` with `w` asks. "volume" is a setting, "volume/x" is not.
         const std::string n = run_of(w, "abcdefghijklmnopqrstuvwxyz_");
         const bool named_one =
             starts(n, "window_") || starts(n, "key_") || starts(n, "pad_") || settings.count(n);
         return named_one && n == w ? n : "";
       }},
      {"files",
       [&](const std::string& w) -> std::string {
         // A path counts by the piece it contains, so two texts may write the folder before it
         // differently, once with a tilde and once with a variable, and still name the same file.
         for (const char* f : {"skylance/settings", "skylance/replays", "share/skylance", "*.spr"}) {
           if (w.find(f) != std::string::npos) return f;
         }
         return ends(w, ".fnt") || ends(w, ".pcx") ? w : "";
       }},
      {"keys", [&](const std::string& w) { return keys.count(w) ? w : ""; }},
  };
  for (const auto& [what, pick] : kinds) {
    SCOPED_TRACE(what);
    const std::set<std::string> in_help = named(help, pick);
    const std::set<std::string> in_manual = named(manual, pick);
    // Two empty sets would pass both loops without comparing anything, for instance after a picker
    // had stopped matching. The help alone needs this check, as whatever it names must be in the
    // manual too.
    EXPECT_FALSE(in_help.empty());
    for (const std::string& n : in_help)
      EXPECT_TRUE(in_manual.count(n)) << n << " is in --help, not in the manual";
    for (const std::string& n : in_manual)
      EXPECT_TRUE(in_help.count(n)) << n << " is in the manual, not in --help";
  }
  // The exit statuses: in --help after "Exit status:", in the manual its section.
  auto number = [](const std::string& w) { return run_of(w, "0123456789") == w ? w : ""; };
  // The help's list ends at the first blank line. Numbers elsewhere in the help, such as the
  // speeds, stay out of the comparison that way.
  const std::set<std::string> help_statuses = named(between(help, "Exit status:", "\n\n"), number);
  const std::set<std::string> manual_statuses = named(between(manual, ".SH EXIT STATUS", ".SH SEE"), number);
  // Fixes the statuses themselves, since the comparison after it would also hold for two texts
  // that both lack the list or share the same mistake.
  EXPECT_EQ(help_statuses, (std::set<std::string>{"0", "1", "2", "3", "255"}));
  EXPECT_EQ(manual_statuses, help_statuses);
}

// The Windows zip's README.txt: the player's only guide there, beside a
// --help that a double-click never shows.
TEST(CommandLine, TheWindowsReadmeNamesEveryOptionKeyAndExitStatusOfTheHelp) {
  const std::string readme = fixture::read_file(SKYLANCE_SOURCE_DIR "/packaging/windows/README.txt");
  ASSERT_FALSE(readme.empty());
  const std::string help = desktop::help_text();
  auto option = [](const std::string& w) {
    // A heading's underline of hyphens also starts with two of them, but no letters follow, so its
    // name is empty and must not come back as a bare "--".
    const std::string name = starts(w, "--") ? run_of(w.substr(2), "abcdefghijklmnopqrstuvwxyz") : "";
    return name.empty() ? name : "--" + name;  // (not a heading's underline)
  };
  // Options have to match in both directions, whereas the keys further down need only be a part of
  // what the README names.
  EXPECT_EQ(named(readme, option), named(help, option));
  const std::set<std::string> keys = {"F1",        "F11",        "Alt+Enter", "Pause", "P",
                                      "Escape",    "Enter",      "Space",     "N",     "S",
                                      "Ctrl+plus", "Ctrl+minus", "Ctrl+Q"};
  auto key = [&](const std::string& w) { return keys.count(w) ? w : ""; };
  for (const std::string& k : named(help, key))
    EXPECT_TRUE(named(readme, key).count(k)) << k << " is in --help, not in README.txt";
  // The exit statuses word for word.
  auto squeezed = [](const std::string& text) {
    // Joins the words with single spaces, so line breaks, indentation and most punctuation do not
    // count: "Exit status:", a new line and "0" become "Exit status 0". That lets the two texts be
    // wrapped differently.
    std::string out;
    for (const std::string& w : words(text)) out += (out.empty() ? "" : " ") + w;
    return out;
  };
  const std::string statuses = squeezed(between(help, "Exit status:", "\n\n"));
  // Shows that the help's section was found at all. If both texts lacked it, two empty strings
  // would be equal and the next check would pass.
  EXPECT_EQ(statuses.rfind("Exit status 0 ", 0), 0u) << statuses;
  EXPECT_EQ(squeezed(between(readme, "Exit status:", "\n\n")), statuses);
}

// Folders of a made tree, each with or without the data files.
class DataFolder : public testing::Test {
 protected:
  void SetUp() override {
    // All five folders exist but are empty, so a case differs from the next only by what fill()
    // puts in. "named" is in none of the usual places and can be reached only through --data.
    root_ = fs::path(scratch_.path());
    for (const char* dir : {"here", "env", "tree/bin/data", "tree/share/skylance", "named"})
      fs::create_directories(root_ / dir);
  }

  // Three files of one byte are enough, because the search asks for their presence and never for
  // their contents.
  void fill(const std::string& dir) {
    for (const char* name : {skylance::sprite_catalogue[0].file, skylance::kFontFile, skylance::kPictureFile})
      std::ofstream(root_ / dir / name) << "x";
  }

  // What is switched off keeps its default, which stands for an unset variable or an unknown
  // program folder. The program is placed in tree/bin, from which the search works out
  // tree/share/skylance and tree/bin/data.
  desktop::search_start start(bool env, bool program, const std::string& data_option = "") const {
    desktop::search_start s;
    s.data_option = data_option;
    s.current = root_ / "here";
    if (env) s.data_variable = (root_ / "env").string();
    if (program) s.program_folder = root_ / "tree/bin";
    return s;
  }

  // The folder the search enters, relative to the root; nullopt where none.
  std::optional<std::string> entered(const desktop::search_start& s) {
    const fixture::in_folder stay(root_.string());  // back where it was afterwards
    if (!desktop::enter_data_folder(desktop::data_folders(s))) return std::nullopt;
    // Worked out before `stay` is destroyed, so the current folder is still the one entered.
    // generic_string gives forward slashes on every platform, which lets the cases write their
    // paths in one way.
    return fs::relative(fs::current_path(), fs::canonical(root_)).generic_string();
  }

  // googletest builds a new fixture object for each test, so no test finds files left by another.
  fixture::scratch_folder scratch_;
  fs::path root_;
};

TEST_F(DataFolder, TheFoldersAreLookedInInOrder) {
  // The folders are all empty here, so this is the list of candidates alone; whether they hold
  // data is decided only by enter_data_folder.
  EXPECT_EQ(desktop::data_folders(start(true, true)),
            (std::vector<fs::path>{root_ / "here", root_ / "env", root_ / "tree/share/skylance",
                                   root_ / "tree/bin/data"}));
  EXPECT_EQ(desktop::data_folders(start(false, true)),
            (std::vector<fs::path>{root_ / "here", root_ / "tree/share/skylance", root_ / "tree/bin/data"}));
  EXPECT_EQ(desktop::data_folders(start(false, false)), (std::vector<fs::path>{root_ / "here"}));
  // --data is the one folder, whatever else there is.
  EXPECT_EQ(desktop::data_folders(start(true, true, "named")), (std::vector<fs::path>{"named"}));
}

TEST_F(DataFolder, TheFirstThatHoldsTheDataIsEntered) {
  // `filled` names the folders that get data files, and `want` is the one that should be entered,
  // or nullopt if the search should fail.
  struct one_case {
    std::vector<std::string> filled;
    bool env, program;
    std::string data_option;
    std::optional<std::string> want;
  };
  const one_case cases[] = {
      {{"here", "env", "tree/share/skylance", "tree/bin/data"}, true, true, "", "here"},
      {{"env", "tree/share/skylance", "tree/bin/data"}, true, true, "", "env"},
      {{"tree/share/skylance", "tree/bin/data"}, true, true, "", "tree/share/skylance"},
      {{"tree/bin/data"}, true, true, "", "tree/bin/data"},
      {{"env"}, false, true, "", std::nullopt},            // SKYLANCE_DATA not set
      {{"tree/bin/data"}, true, false, "", std::nullopt},  // the program's place not known
      {{}, true, true, "", std::nullopt},
      {{"here", "named"}, true, true, "named", "named"},
      {{"here"}, true, true, "named", std::nullopt},  // --data names the one folder
  };
  for (const one_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filled.size() << " filled, want " << c.want.value_or("none"));
    for (const std::string& dir : c.filled) fill(dir);
    // An empty option must stay empty. Joined to the root it would become the path of the root,
    // which the search would take for a folder given with --data.
    EXPECT_EQ(entered(start(c.env, c.program, c.data_option.empty() ? "" : (root_ / c.data_option).string())),
              c.want);
    // Empties all five folders but keeps them, or the files of one row would still be found in the
    // next.
    for (const char* dir : {"here", "env", "tree/bin/data", "tree/share/skylance", "named"}) {
      for (const auto& f : fs::directory_iterator(root_ / dir)) fs::remove(f.path());
    }
  }
}

TEST_F(DataFolder, OnlyAFolderWithAllThreeRegularFilesHoldsTheData) {
  EXPECT_FALSE(desktop::holds_data(root_ / "here"));
  fill("here");
  EXPECT_TRUE(desktop::holds_data(root_ / "here"));
  // The other two files stay in place, so the picture alone decides the last answer.
  fs::remove(root_ / "here" / skylance::kPictureFile);
  fs::create_directory(root_ / "here" / skylance::kPictureFile);  // a folder in its place
  EXPECT_FALSE(desktop::holds_data(root_ / "here"));
}

TEST_F(DataFolder, NoDataNamesEveryFolderAndTheWayOut) {
  const std::vector<fs::path> folders = desktop::data_folders(start(true, true));
  const std::string message = desktop::no_data_message(folders);
  EXPECT_EQ(
      message.rfind("the data files (play0.spr, eng.fnt, mugi.pcx, ...) are in none of these folders:\n", 0),
      0u)
      << message;
  // The line break and two spaces before the path and the line break after it make sure that each
  // folder has a line to itself. A folder whose path merely begins another's could otherwise be
  // found inside that one.
  for (const fs::path& dir : folders)
    EXPECT_NE(message.find("\n  " + dir.string() + "\n"), std::string::npos);
  EXPECT_NE(message.find("skylance --data DIR"), std::string::npos);
  EXPECT_NE(message.find("SKYLANCE_DATA=DIR"), std::string::npos);

  // A folder named with a terminal's escape codes shows them as \xNN; other
  // bytes (a name in UTF-8) stay as they are.
  const std::string odd = desktop::no_data_message({"/tmp/\x1b]0;pwned\x07\x1b[2J/d\xc3\xa9j\xc3\xa0"});
  // The escape byte is expected as the four characters \x1b and the bell as \x07, while the
  // two-byte letters of the UTF-8 name come through unchanged.
  EXPECT_NE(odd.find("\n  /tmp/\\x1b]0;pwned\\x07\\x1b[2J/d\xc3\xa9j\xc3\xa0\n"), std::string::npos) << odd;
  EXPECT_EQ(odd.find('\x1b'), std::string::npos);
}

// Reads in binary mode, so that sizes and line ends are those on the disk. A file that cannot be
// opened gives an empty text.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(MessageLog, EachStartAddsToTheEarlierOnesAndAQuietOneLeavesItAlone) {
  const fixture::scratch_folder scratch;
  const std::string path = (fs::path(scratch.path()) / "skylance.log").string();
  { desktop::message_log quiet(path, "start 1"); }
  EXPECT_FALSE(fs::exists(path));  // --version says nothing: no file
  {
    // The heading is written along with the first message and not when the log is opened. That is
    // why starts 1 and 3 leave no trace, and start 4 has a single heading over its two messages.
    desktop::message_log log(path, "start 2");
    log.keep("skylance: cannot write the replay: Disk full\n");
  }
  { desktop::message_log quiet(path, "start 3"); }
  {
    desktop::message_log log(path, "start 4");
    log.keep("skylance: unknown option '--bogus' (try --help)\n");
    log.keep("skylance: one more\n");
  }
  EXPECT_EQ(file_text(path),
            "start 2\nskylance: cannot write the replay: Disk full\n"
            "start 4\nskylance: unknown option '--bogus' (try --help)\nskylance: one more\n");
}

TEST(MessageLog, StaysWithinItsBoundHoweverMuchIsSaid) {
  const fixture::scratch_folder scratch;
  const std::string path = (fs::path(scratch.path()) / "skylance.log").string();
  // A log left over from long ago, far over the bound (and not of whole lines at its start).
  {
    std::ofstream old(path, std::ios::binary);
    old << "tail of a line\n";
    // Together with the first line this makes 748,905 bytes, so the first start has to cut the old
    // text down and cannot simply add to it.
    for (int i = 0; i < 20000; ++i) old << "skylance: an old message number " << i << "\n";
  }
  const std::string last_old = "skylance: an old message number 19999\n";
  for (int start = 0; start < 6; ++start) {
    desktop::message_log log(path, "start " + std::to_string(start));
    // The log stays open while the file is read below, so each message has to be in the file by
    // the time keep() returns, not just when the log is closed.
    for (int i = 0; i < 10000; ++i)
      log.keep("skylance: run " + std::to_string(start) + " says " + std::to_string(i) + "\n");
    const std::string text = file_text(path);
    ASSERT_LE(text.size(), desktop::message_log::kMaxBytes) << "after start " << start;
    // Whole lines only, the newest earlier ones kept, this run's first lines
    // after its heading and the cut said once.
    EXPECT_EQ(text.rfind("(the messages of earlier starts before these are left out)\n", 0), 0u);
    // Only the first start still has the old file's last line right before its heading. After
    // that, the messages of the previous start stand there.
    if (start == 0) {
      EXPECT_NE(text.find(last_old + "start 0\n"), std::string::npos);
    }
    EXPECT_NE(text.find("start " + std::to_string(start) + "\nskylance: run " + std::to_string(start) +
                        " says 0\n"),
              std::string::npos);
    // Start 0 has only its own notice. Each later start also keeps the end of the previous one,
    // with the notice in it, which makes two; a third would mean that too much of the past was
    // kept.
    EXPECT_EQ(count_of(text, "this start's further messages are left out"), start == 0 ? 1u : 2u);
    EXPECT_EQ(text.back(), '\n');
  }
}

}  // namespace
