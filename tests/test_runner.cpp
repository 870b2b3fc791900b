// SPDX-License-Identifier: MIT
// skylance-run, the headless runner, driven from outside as its users run
// it: command-line errors, key scripts, traces, PNG dumps, allocation
// failures, the monkey and the checks.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/common/fnv1a.h"
#include "platform/replay/key_script.h"
#include "platform/replay/replay_file.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using replay::KeyEvent;

// ---- running the runner ---------------------------------------------------

using fixture::program_result;
using fixture::read_file;

// Binary mode keeps the bytes as given, so scripts with CR LF, NULs or a byte order mark reach the
// runner unchanged. An existing file is truncated, which lets a loop reuse one name.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A final newline adds no empty line: "a\nb\n" gives two lines and "" gives none, so size() can
// serve as a count of records. Blank lines in the middle are kept as empty strings, and parse_json
// throws on those.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives a test a fresh folder of its own, so that fixed names such as t.jsonl or keys.txt cannot
// meet the files of another test.
class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/skylance-run-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // Set only once the folder exists. If mkdtemp fails, the assertion leaves SetUp early and dir_
    // stays empty.
    dir_ = pattern;
  }
  void TearDown() override {
    // gtest calls TearDown even after a fatal failure in SetUp, hence the test for an empty path
    // before anything is removed.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs skylance-run with these arguments, killed if it takes longer than
  // `limit`.
  program_result run(const std::vector<std::string>& args,
                     std::chrono::seconds limit = std::chrono::seconds(300)) {
    const program_result r = fixture::run_runner(args, (dir_ / "run").string(), limit);
    // EXPECT and not ASSERT, because ASSERT returns without a value and works only in void
    // functions. The caller therefore still gets a result when the runner could not start or was
    // killed, and its own checks run on it.
    EXPECT_TRUE(r.ran) << (r.timed_out ? "skylance-run did not end in time" : "cannot start skylance-run");
    return r;
  }

  // Writes a key script into the test's folder and returns its path.
  std::string keys(const std::string& text, const char* name = "keys.txt") {
    // With the default name a second call in the same test replaces the first script. Give a name
    // of its own to a script that has to outlive the next call.
    const fs::path path = dir_ / name;
    write_text(path, text);
    return path.string();
  }

  // Only builds the name and creates nothing, so it also serves for files the runner is to write
  // and for ones that must not exist.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// The macro comes from the build and must expand to a string literal.
const std::string kData = SKYLANCE_DATA_DIR;

// ---- a small JSON reader for the trace ------------------------------------

struct json;
using json_object = std::vector<std::pair<std::string, json>>;  // in the order of the line
using json_array = std::vector<json>;

// One value of a trace line. The type is declared ahead of the two aliases because arrays and
// objects hold further values of this same type, and std::vector may be named with a type that is
// not complete yet.
struct json {
  // Whole numbers are the only numbers. The accessors below use std::get, which throws
  // std::bad_variant_access for another kind, so a field of the wrong type fails the test instead
  // of comparing as something else.
  std::variant<std::nullptr_t, bool, long long, std::string, json_array, json_object> v;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  long long num() const { return std::get<long long>(v); }
  const std::string& str() const { return std::get<std::string>(v); }
  const json_array& arr() const { return std::get<json_array>(v); }
  const json_object& obj() const { return std::get<json_object>(v); }
  // Searches in line order, so the first of two equal keys wins. A missing key throws with its
  // name, and a value that is not an object throws from obj().
  const json& operator[](const std::string& key) const {
    for (const auto& [k, value] : obj()) {
      if (k == key) return value;
    }
    throw std::runtime_error("no key " + key);
  }
  // Keeps the order of the line and any repeated key. Comparing the result with kLineKeys or
  // kObjectKeys thus checks names, order and count in one step.
  std::vector<std::string> keys() const {
    std::vector<std::string> k;
    for (const auto& entry : obj()) k.push_back(entry.first);
    return k;
  }
};

// Strict enough for the runner's lines: objects, arrays, strings without
// escapes, whole numbers, null, true and false. Throws on anything else.
struct json_reader {
  // A reference, not a copy: the line has to outlive the reader, as it does in parse_json.
  const std::string& s;
  // Index of the next unread character. The functions that succeed leave it just past what they
  // consumed, and the ones below rely on that to follow one another.
  std::size_t i = 0;

  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string(what) + " at " + std::to_string(i) + " of " + s);
  }
  // No white space is skipped here or elsewhere in the reader, so a blank after a colon or comma
  // is a fault.
  void expect(char c) {
    if (i >= s.size() || s[i] != c) fail("unexpected character");
    ++i;
  }
  // Leaves i where it was when the word does not match, so value() can try one word after another.
  // The index may not be past the end, as compare throws then; value() checks that first.
  bool take(const char* word) {
    const std::string w = word;
    if (s.compare(i, w.size(), w) != 0) return false;
    i += w.size();
    return true;
  }
  std::string string() {
    expect('"');
    const std::size_t end = s.find('"', i);
    if (end == std::string::npos) fail("open string");
    std::string out = s.substr(i, end - i);
    if (out.find('\\') != std::string::npos) fail("escape in string");
    i = end + 1;
    return out;
  }
  // Picks the kind of value by its first character and calls itself for the members of objects and
  // arrays. On return i stands just behind the value.
  json value() {
    if (i >= s.size()) fail("end of line");
    const char c = s[i];
    if (c == '{') {
      ++i;
      json_object o;
      // The loop also ends when the line does, and the expect after it then reports the missing
      // brace. A trailing comma fails too: in {"a":1,} the comma is taken and string() finds the
      // brace where it wants a quote.
      while (i < s.size() && s[i] != '}') {
        if (!o.empty()) expect(',');
        std::string key = string();
        expect(':');
        o.emplace_back(std::move(key), value());
      }
      expect('}');
      return {std::move(o)};
    }
    if (c == '[') {
      ++i;
      json_array a;
      // Same shape as the object loop. In [1,] the comma is taken and the nested value() fails on
      // the bracket with "not a value".
      while (i < s.size() && s[i] != ']') {
        if (!a.empty()) expect(',');
        a.push_back(value());
      }
      expect(']');
      return {std::move(a)};
    }
    if (c == '"') return {string()};
    if (take("null")) return {nullptr};
    if (take("true")) return {true};
    if (take("false")) return {false};
    // What is left must be a whole number, an optional minus and at least one digit. For 1.5 this
    // reads 1 and stops at the point, which then fails in the caller as an unexpected character or
    // as text after the value. A number too large for long long throws from std::stoll.
    const std::size_t start = i;
    if (s[i] == '-') ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == start || (i == start + 1 && s[start] == '-')) fail("not a value");
    return {std::stoll(s.substr(start, i - start))};
  }
};

json parse_json(const std::string& line) {
  json_reader r{line};
  json v = r.value();
  // Without this check a line such as {"n":1}{"n":2} would pass as its first object.
  if (r.i != line.size()) r.fail("text after the value");
  return v;
}

// One JSON value for each line, in file order, so that index n is the nth presentation counted
// from 0. Empty text gives an empty trace, and a malformed line throws out of the test.
std::vector<json> read_trace(const std::string& file) {
  std::vector<json> trace;
  for (const std::string& line : lines_of(read_file(file))) trace.push_back(parse_json(line));
  return trace;
}

// The keys of a trace line in the order they are written. The comparison is by order as well, so a
// key added, dropped or moved in the runner's output needs the same change here.
const std::vector<std::string> kLineKeys = {"n",     "screen",  "game",     "ms",       "score",
                                            "bonus", "sw_king", "nbullets", "sw_sound", "tones",
                                            "frame", "player",  "objects"};
// Shared by the player and the entries of objects, which are written with the same fields.
const std::vector<std::string> kObjectKeys = {"id",   "x",     "y", "xspeed", "yspeed",
                                              "live", "chong", "c", "action"};

// ---- reading the dumps back -----------------------------------------------

struct indexed_png {
  // True only after a complete 320x200 picture with 8-bit palette indices has been read. Width,
  // height and the other header fields may be filled in while this is still false.
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  int bit_depth = 0, color_type = 0;
  std::vector<png_color> palette;
  // One palette index a pixel, row after row without padding: the pixel at x, y is pixels[y * 320
  // + x].
  std::vector<std::uint8_t> pixels;
};

// Reads the raw palette indices with no libpng conversion set, since the test hashes them and
// compares them with the trace. Every failure shows as ok == false, not as an exception.
indexed_png read_png(const std::string& path) {
  indexed_png img;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared ahead of setjmp: a longjmp that leaves the scope of an object with a destructor is
  // undefined behaviour in C++.
  std::vector<png_bytep> rows;
  // libpng reports an error by jumping back to this point, for example when the file is not a PNG.
  // A new, empty result is returned then and not the partly filled img.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return {};
  }
  png_init_io(png, file);
  png_read_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  img.bit_depth = png_get_bit_depth(png, info);
  img.color_type = png_get_color_type(png, info);
  png_colorp colors = nullptr;
  int count = 0;
  // The palette is copied because colors points into memory that belongs to the info structure,
  // which is destroyed before the return.
  if (png_get_PLTE(png, info, &colors, &count) != 0) img.palette.assign(colors, colors + count);
  // The buffer and the row pointers below are laid out for exactly this format, one byte a pixel
  // and 320 bytes a row, so any other picture must not reach png_read_image.
  if (img.color_type == PNG_COLOR_TYPE_PALETTE && img.bit_depth == 8 && img.width == 320 &&
      img.height == 200) {
    img.pixels.resize(320 * 200);
    // libpng wants a pointer for each row. They point into the one buffer, row 1 at byte 320 and
    // row 199 at 63680, so resizing pixels after this would leave them dangling.
    for (std::uint32_t y = 0; y < img.height; ++y) rows.push_back(img.pixels.data() + y * 320);
    png_read_image(png, rows.data());
    // Reads on to the end of the file's chunks, so a dump cut off behind its pixel data still
    // jumps to the error branch before ok is set.
    png_read_end(png, nullptr);
    img.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return img;
}

// ---- command line -----------------------------------------------------------

TEST_F(Runner, BadCommandLinesGetOneLineAndStatusTwo) {
  // Not created at any point, so it can stand for a missing file, a missing folder and, with a
  // name appended, a file whose parent is missing.
  const std::string missing = path("no-such-thing");
  // Arguments and a piece of the message they must produce. The seed 4294967296 is 2^32, one more
  // than 32 bits hold, and --fail-alloc counts from 1, which makes 0 a fault. "1,,2" has an empty
  // entry in its list.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames"},
      {{"--frames", "-1"}, "--frames"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--fail-alloc", "0"}, "--fail-alloc"},
      {{"--dump-at", "3"}, "need --dump"},
      {{"--dump", path("d")}, "--dump needs --dump-at"},
      {{"--dump", path("d"), "--dump-at", "1,,2"}, "--dump-at"},
      {{"--dump", path("d"), "--dump-at", "1", "--dump-all"}, "exclude each other"},
      {{"--monkey", "5"}, "--monkey needs --frames"},
      {{"--check=yes"}, "takes no value"},
      {{"--keys", missing}, "cannot read the key script " + missing},
      {{"--trace", missing + "/trace.jsonl"}, "cannot write the trace"},
      {{"--data", missing}, "cannot enter the data folder"},
      {{"--dump", "/proc/skylance-dumps", "--dump-all"}, "dump folder"},
      {{"--record", path("r.replay"), "--replay", missing}, "no --record with it"},
      {{"--record", missing + "/r.replay"}, "cannot write the replay " + missing + "/r.replay"},
  };
  for (const auto& [args, fragment] : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const program_result r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(r.err.rfind("skylance-run: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
  }
}

// ---- key scripts ------------------------------------------------------------

TEST(KeyScript, EventsBecomeSetOneBytesInFileOrder) {
  // Mixes in what the parser has to pass over: a comment line, an empty line, leading blanks, a
  // comment behind an event and a CR before the newline. The line for 1 stands after those for 3,
  // to show that events are not sorted by time.
  const std::string script =
      "# start at once\n"
      "0 tap enter\n"
      "\n"
      "  3 down LEFT   # grey arrow: E0 prefix\n"
      "3 down space\n"
      "1 down 0x2a\r\n"
      "7 up left\n"
      "7 up 0x2A\n"
      "9 tap s\n"
      "12 down escape\n"
      "12 down n\n"
      "13 tap up\n"
      "14 down down\n"
      "14 down right\n";
  std::vector<KeyEvent> events;
  replay::key_script_error error;
  ASSERT_TRUE(replay::parse_key_script(script, events, error)) << error.line << ": " << error.message;
  // A tap is a press at N and a release at N + 1, and a release is the scan code with its top bit
  // set: "0 tap enter" gives 0x1C at 0 and 0x9C at 1. Arrows take two events at the same time,
  // 0xE0 first, so "13 tap up" becomes E0 48 at 13 and E0 C8 at 14.
  const std::vector<std::pair<std::uint64_t, std::uint8_t>> expected = {
      {0, 0x1C},  {1, 0x9C},  {3, 0xE0},  {3, 0x4B},  {3, 0x39},  {1, 0x2A},  {7, 0xE0},
      {7, 0xCB},  {7, 0xAA},  {9, 0x1F},  {10, 0x9F}, {12, 0x01}, {12, 0x31}, {13, 0xE0},
      {13, 0x48}, {14, 0xE0}, {14, 0xC8}, {14, 0xE0}, {14, 0x50}, {14, 0xE0}, {14, 0x4D}};
  // Fatal, because the loop below indexes expected by the size of events.
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].at, expected[i].first) << "event " << i;
    EXPECT_EQ(events[i].byte, expected[i].second) << "event " << i;
  }
}

TEST(KeyScript, FaultsNameTheirLine) {
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"0 tap enter\n1 tap\n", 2, "expected"},
      {"0 tap enter extra\n", 1, "expected"},
      {"# c\n\nx tap enter\n", 3, "presentation number"},
      {"-1 tap enter\n", 1, "presentation number"},
      {"1 press enter\n", 1, "unknown event 'press'"},
      {"1 tap return\n", 1, "unknown key 'return'"},
      {"1 tap 0x80\n", 1, "unknown key"},
      {"1 tap 0x\n", 1, "unknown key"},
      {"1 tap 0xg1\n", 1, "unknown key"},
      {"1 tap 0x123\n", 1, "unknown key"},
      {"0 tap enter\n5 down space\n99999999999999999999 up space\n", 3, "presentation number"},
  };
  for (const auto& [script, line, fragment] : cases) {
    SCOPED_TRACE(script);
    std::vector<KeyEvent> events;
    replay::key_script_error error;
    EXPECT_FALSE(replay::parse_key_script(script, events, error));
    EXPECT_EQ(error.line, line);
    EXPECT_NE(error.message.find(fragment), std::string::npos) << error.message;
  }
}

TEST_F(Runner, BadKeyScriptStopsBeforeTheRun) {
  const std::string script = keys("0 tap enter\n# fine so far\n4 tap jump\n");
  const program_result r =
      run({"--data", kData, "--keys", script, "--frames", "5", "--trace", path("t.jsonl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "skylance-run: " + script +
                       ":3: unknown key 'jump' (enter escape space up down left right s n, or a scan code "
                       "0x00..0x7f)\n");
  EXPECT_EQ(read_file(path("t.jsonl")), "");
}

TEST(KeyScript, ByteOrderMarkAndWordsInAnyCaseAreAccepted) {
  // Returns plain pairs so that two scripts can be compared as a whole with ==.
  auto parse = [](const std::string& text) {
    std::vector<KeyEvent> events;
    replay::key_script_error error;
    EXPECT_TRUE(replay::parse_key_script(text, events, error)) << error.line << ": " << error.message;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes;
    for (const KeyEvent& e : events) bytes.emplace_back(e.at, e.byte);
    return bytes;
  };
  const auto plain = parse("0 tap enter\n3 down left\n5 up left\n");
  // Two bytes for the tap and two for each arrow event with its prefix. The count also makes sure
  // that the comparisons below are not between empty lists.
  EXPECT_EQ(plain.size(), 6u);
  // The literal is split after \xBF because a hex escape runs on as long as hex digits follow, and
  // the 0 of the script would be taken into it.
  EXPECT_EQ(parse("\xEF\xBB\xBF"
                  "0 tap enter\n3 down left\n5 up left\n"),
            plain);
  EXPECT_EQ(parse("0 TAP ENTER\n3 Down LEFT\n5 UP Left\n"), plain);

  // The mark opens the text or it is a fault like any other stray bytes.
  std::vector<KeyEvent> events;
  replay::key_script_error error;
  EXPECT_FALSE(
      replay::parse_key_script("0 tap enter\n\xEF\xBB\xBF"
                               "1 tap s\n",
                               events, error));
  EXPECT_EQ(error.line, 2);
}

TEST_F(Runner, KeyScriptMustBeARegularFileOfASaneSize) {
  fs::create_directory(path("folder"));
  // Opening a FIFO to read blocks until a writer comes, and none does here. A runner that opens
  // the file before looking at its kind would hang.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = path("socket");
  // Strictly less, so that one of the zeros from address{} remains behind the copied path as its
  // terminator.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // bind is what creates the socket's file in the folder; nobody listens on it.
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Sparse files of zero bytes: the largest script read, and one byte more.
  const std::uint64_t limit = replay::kMaxKeyScriptBytes;
  // Ties the constant to the message below: 64 MiB is 67108864 bytes, and the file one byte larger
  // is reported as 67108865.
  ASSERT_EQ(limit, 64u << 20);
  // resize_file needs a file that exists, so an empty one is written first and then stretched.
  write_text(path("largest"), "");
  fs::resize_file(path("largest"), limit);
  write_text(path("too-large"), "");
  fs::resize_file(path("too-large"), limit + 1);
  const std::string script = keys("0 tap enter\n");
  fs::create_symlink(script, path("link"));
  // A link to a device: the kind that counts is that of the target, while the message names the
  // link as it was given.
  fs::create_symlink("/dev/zero", path("link-to-zero"));

  const std::string cannot = "cannot read the key script ";
  // File and the exact message behind the program's prefix. The whole of stderr is compared, so a
  // change of wording in the runner needs a change here.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {path("folder"), cannot + path("folder") + ": not a regular file"},
      {"/dev/zero", cannot + "/dev/zero: not a regular file"},
      {path("link-to-zero"), cannot + path("link-to-zero") + ": not a regular file"},
      {path("fifo"), cannot + path("fifo") + ": not a regular file"},
      {socket_path, cannot + socket_path + ": not a regular file"},
      {path("too-large"), cannot + path("too-large") + ": larger than 64 MiB (67108865 bytes)"},
      // Read whole, and then the parser's fault: its first line is all NULs.
      {path("largest"), path("largest") + ":1: expected 'N down|up|tap KEY' or 'N 0xNN'"},
  };
  for (const auto& [file, message] : refused) {
    SCOPED_TRACE(file);
    // A bound against a runner that waits forever on a FIFO or a socket, far
    // above the time the largest script takes on a busy machine (20 s seen).
    const program_result r =
        run({"--data", kData, "--keys", file, "--frames", "5"}, std::chrono::seconds(120));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "skylance-run: " + message + "\n");
  }
  close(sock);

  // A link to a script is the script.
  const program_result r =
      run({"--data", kData, "--keys", path("link"), "--frames", "3", "--trace", path("t.jsonl")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<json> trace = read_trace(path("t.jsonl"));
  ASSERT_EQ(trace.size(), 3u);
  EXPECT_EQ(trace[0]["screen"].str(), "play") << "Enter skipped the title";
}

// A message quotes at most 24 characters of a bad word and then gives its full length in bytes.
// Bytes that are not printable ASCII appear as \xNN, so a script cannot send control sequences to
// the terminal through its error message.
TEST_F(Runner, KeyScriptFaultsQuoteAShortAndPrintableWord) {
  const std::string known = " (enter escape space up down left right s n, or a scan code 0x00..0x7f)";
  // The length 13 is passed because a string built from the bare literal would end at the NUL. The
  // second word is 2^20 = 1048576 bytes long, and the third holds a terminal's clear-screen
  // sequence.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {std::string("0 tap en\0ter\n", 13), ":1: unknown key 'en\\x00ter'" + known},
      {"0 tap " + std::string(1 << 20, 'x') + "\n",
       ":1: unknown key '" + std::string(24, 'x') + "...' (1048576 bytes)" + known},
      {"0 tap enter\n2 t\x1b[2Jap enter\n", ":2: unknown event 't\\x1b[2Jap' (down, up or tap)"},
      {"7\xC3\xA9 tap enter\n", ":1: bad presentation number '7\\xc3\\xa9'"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    const std::string script = keys(text);
    const program_result r = run({"--data", kData, "--keys", script, "--frames", "5"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "skylance-run: " + script + message + "\n");
  }
}

// ---- traces and dumps ---------------------------------------------------------

TEST_F(Runner, ShortScriptedRunTracesAndDumpsEveryPresentation) {
  const std::string script = keys("0 tap enter\n");
  const program_result r = run({"--data", kData, "--seed", "1", "--keys", script, "--frames", "5", "--trace",
                                path("t.jsonl"), "--dump", path("dumps"), "--dump-all"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  const std::vector<json> trace = read_trace(path("t.jsonl"));
  ASSERT_EQ(trace.size(), 5u);
  // Below any clock value, so the first presentation may be at 0 ms; after that the time has to
  // rise strictly.
  long long last_ms = -1;
  for (std::size_t n = 0; n < trace.size(); ++n) {
    SCOPED_TRACE("presentation " + std::to_string(n));
    const json& t = trace[n];
    EXPECT_EQ(t.keys(), kLineKeys);
    EXPECT_EQ(t["n"].num(), static_cast<long long>(n));
    // Enter during the loading skips the title: every presentation is play.
    EXPECT_EQ(t["screen"].str(), "play");
    EXPECT_EQ(t["game"].num(), 1);
    EXPECT_GT(t["ms"].num(), last_ms);
    last_ms = t["ms"].num();
    EXPECT_EQ(t["score"].num(), 0);
    EXPECT_EQ(t["bonus"].num(), 2);
    EXPECT_EQ(t["sw_king"].num(), 0);
    EXPECT_EQ(t["nbullets"].num(), 0);
    EXPECT_EQ(t["sw_sound"].num(), 1);
    EXPECT_TRUE(t["tones"].arr().empty()) << "nothing fired, nothing hit";

    const json& player = t["player"];
    ASSERT_FALSE(player.is_null());
    EXPECT_EQ(player.keys(), kObjectKeys);
    EXPECT_EQ(player["id"].num(), 1) << "the player's record is the run's first";
    EXPECT_EQ(player["live"].num(), 8);
    EXPECT_EQ(player["chong"].num(), 1);
    EXPECT_EQ(player["action"].str(), "play_run");
    for (const json& o : t["objects"].arr()) {
      EXPECT_EQ(o.keys(), kObjectKeys);
      EXPECT_GT(o["id"].num(), 1);
    }

    // The dump is the presented page: its pixels hash to the trace's frame.
    const std::string frame = t["frame"].str();
    // 64 bits written as 16 hex digits, in lower case as the next check demands.
    EXPECT_EQ(frame.size(), 16u);
    EXPECT_EQ(frame.find_first_not_of("0123456789abcdef"), std::string::npos) << frame;
    char name[32];
    // Dumps are numbered from 0 like the trace, in six digits: n = 3 is dumps/000003.png.
    std::snprintf(name, sizeof name, "dumps/%06zu.png", n);
    const indexed_png img = read_png(path(name));
    ASSERT_TRUE(img.ok) << name << ": not a 320x200 8-bit indexed PNG";
    char hash[24];
    // Padded with zeros to 16 digits, since a hash with leading zeros would otherwise come out
    // shorter than the trace's text.
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(platform::fnv1a64(img.pixels.data(), img.pixels.size())));
    EXPECT_EQ(frame, hash);
  }
  EXPECT_NE(trace[0]["frame"].str(), trace[1]["frame"].str()) << "the strips scroll";
  // Five presentations are numbered 0 to 4, so a sixth file would mean a dump past the frame
  // limit.
  EXPECT_FALSE(fs::exists(path("dumps/000005.png")));

  // The palette is the picture's, 8-bit components cut to the display's 6
  // bits and widened again for the PNG.
  const std::string pcx = read_file(kData + "/mugi.pcx");
  // Guards the subtraction below. The last 768 bytes of the PCX file are its palette, 256 entries
  // of three bytes.
  ASSERT_GT(pcx.size(), 768u);
  const indexed_png img = read_png(path("dumps/000000.png"));
  ASSERT_EQ(img.palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const auto* rgb = reinterpret_cast<const std::uint8_t*>(pcx.data() + pcx.size() - 768 + 3 * i);
    const png_byte want[3] = {rgb[0], rgb[1], rgb[2]};
    const png_byte got[3] = {img.palette[i].red, img.palette[i].green, img.palette[i].blue};
    for (int k = 0; k < 3; ++k) {
      const int v = want[k] >> 2;
      // The six bits move up by two and their top two bits fill the gap, so that full brightness
      // stays full: 255 gives v = 63 and 252 | 3 = 255. A value of 200 gives v = 50 and 200 | 3 =
      // 203.
      EXPECT_EQ(got[k], (v << 2) | (v >> 4)) << "entry " << i << " component " << k;
    }
  }
}

TEST_F(Runner, ScreensGamesAndRecordIdsFollowTheScript) {
  // Game 1: the title until Enter arrives after presentation 2, play until
  // Escape after 5, game over until Enter after 7. Game 2 skips its title,
  // plays until Escape after 10, and N after 12 ends the program.
  const std::string script = keys(
      "2 tap enter\n5 tap escape\n7 tap enter\n"
      "10 tap escape\n12 tap n\n");
  const program_result r =
      run({"--data", kData, "--seed", "5", "--keys", script, "--frames", "100", "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> trace = read_trace(path("t.jsonl"));
  // Indexed from 0, a key due at N already shows in entry N: Enter at 2 makes entry 2 the first of
  // play, and Escape at 5 makes entry 5 the first of game over. N at 12 ends the run after entries
  // 0 to 11, long before the limit of 100.
  const std::vector<std::pair<std::string, int>> expected = {
      {"title", 1},    {"title", 1}, {"play", 1}, {"play", 1}, {"play", 1},     {"gameover", 1},
      {"gameover", 1}, {"play", 2},  {"play", 2}, {"play", 2}, {"gameover", 2}, {"gameover", 2}};
  ASSERT_EQ(trace.size(), expected.size());
  // Six entries are in play, three in each game. An id that changed during a game would make the
  // set larger than two, and one id shared by both games would make it smaller.
  std::set<long long> player_ids;
  for (std::size_t n = 0; n < trace.size(); ++n) {
    SCOPED_TRACE("presentation " + std::to_string(n));
    EXPECT_EQ(trace[n]["screen"].str(), expected[n].first);
    EXPECT_EQ(trace[n]["game"].num(), expected[n].second);
    EXPECT_EQ(trace[n]["player"].is_null(), expected[n].first != "play");
    if (!trace[n]["player"].is_null()) player_ids.insert(trace[n]["player"]["id"].num());
  }
  EXPECT_EQ(player_ids.size(), 2u) << "each game's craft is a record of its own";
}

TEST_F(Runner, SameSeedAndKeysGiveTheSameRun) {
  // Fire and fly for a while: shots, enemies and their sounds all appear.
  const std::string script = keys(
      "0 tap enter\n1 down right\n"
      "3 tap space\n8 tap space\n13 tap space\n20 up right\n20 down up\n"
      "25 tap space\n30 tap space\n40 up up\n40 down down\n45 tap space\n60 tap s\n");
  // Common to both runs, which differ only in the file the trace goes to.
  const std::vector<std::string> args = {"--data", kData,  "--seed",   "1234",
                                         "--keys", script, "--frames", "150"};
  std::vector<std::string> first = args, second = args;
  first.insert(first.end(), {"--trace", path("a.jsonl")});
  second.insert(second.end(), {"--trace", path("b.jsonl")});
  ASSERT_EQ(run(first).status, 0);
  ASSERT_EQ(run(second).status, 0);
  const std::string a = read_file(path("a.jsonl"));
  // Makes sure the comparison that follows is between two full traces and not between two empty
  // files.
  EXPECT_EQ(lines_of(a).size(), 150u);
  EXPECT_EQ(a, read_file(path("b.jsonl")));

  // Records keep their ids from one presentation to the next; a shot shows
  // up with its cue among the tones of the presentation that first lists it.
  const std::vector<json> trace = read_trace(path("a.jsonl"));
  std::map<long long, long long> last_x;  // id -> x of the player's shots
  bool shot_seen = false;
  for (std::size_t n = 0; n < trace.size(); ++n) {
    std::map<long long, long long> now;
    for (const json& o : trace[n]["objects"].arr()) {
      // An action can be null, and str() throws on null, so that test has to come first.
      if (o["action"].is_null() || o["action"].str() != "play_bullet_run") continue;
      EXPECT_TRUE(o["chong"].is_null()) << "shots leave chong unset";
      const long long id = o["id"].num();
      now[id] = o["x"].num();
      // A shot listed in the presentation before must have moved right. Any other id counts as a
      // new shot, and then some tone must be present.
      if (last_x.count(id)) {
        EXPECT_GT(now[id], last_x[id]) << "shot " << id << " flies right at presentation " << n;
      } else {
        shot_seen = true;
        EXPECT_FALSE(trace[n]["tones"].arr().empty())
            << "a new shot at presentation " << n << " sounds its cue";
      }
    }
    // Replaced, not merged: an id missing from one presentation is forgotten and would count as a
    // new shot if it came back.
    last_x = now;
  }
  EXPECT_TRUE(shot_seen);
  EXPECT_EQ(trace.back()["sw_sound"].num(), 0) << "S switched the sound off";
}

TEST_F(Runner, RecordsARunAsTheWindowDoesAndItsReplayPlaysTheSameFrames) {
  const std::string script = keys(
      "0 tap enter\n1 down right\n3 tap space\n8 tap space\n13 tap space\n20 up right\n20 down up\n"
      "25 tap space\n30 tap space\n40 up up\n40 down down\n45 tap space\n60 tap s\n");
  struct record_case {
    const char* what;
    std::vector<std::string> args;
    const char* seed;  // in the header; null: any
  };
  // The last case gives no seed, so the value in the header cannot be foretold. The replay must
  // match all the same, which it can only do if the file carries the seed that was used.
  const record_case cases[] = {
      {"a key script", {"--keys", script, "--seed", "77"}, "77"},
      {"the monkey", {"--monkey", "5", "--seed", "78"}, "78"},
      {"no seed given", {"--keys", script}, nullptr},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--data",         kData,     "--frames",     "1200", "--record",
                                     path("r.replay"), "--trace", path("a.jsonl")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const program_result made = run(args);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string text = read_file(path("r.replay"));
    replay::replay r;
    replay::replay_error error;
    // Fatal, since the checks below read r. Only the first 300 characters of the file go into the
    // message.
    ASSERT_TRUE(replay::parse_replay(text, r, error)) << error.message << "\n" << text.substr(0, 300);
    EXPECT_EQ(r.head.version, replay::program_version());
    EXPECT_EQ(r.head.data, replay::data_digest(kData));
    if (c.seed != nullptr) {
      EXPECT_EQ(std::to_string(r.head.seed), c.seed);
    }
    // Fatal, because scores and end are dereferenced further down.
    ASSERT_TRUE(r.head.scores.has_value());
    ASSERT_TRUE(r.end.has_value());
    EXPECT_EQ(r.end->presentations, 1200u);
    EXPECT_TRUE(r.end->quit);
    EXPECT_GT(r.events.size(), 10u);
    // Played again, it is the same run, frame for frame, with the scores it names.
    const program_result again =
        run({"--data", kData, "--replay", path("r.replay"), "--trace", path("b.jsonl")});
    EXPECT_EQ(again.status, 0) << again.err;
    // Rebuilds the line expected on stdout, the word and then the header's values with a blank
    // before each. Values of 30, 20 and 10 would give "scores 30 20 10".
    std::string scores = "scores";
    for (std::uint32_t v : *r.head.scores) scores.append(" ").append(std::to_string(v));
    EXPECT_EQ(again.out, scores + "\n");
    // The traces hold a hash of each frame, so equal text means equal pictures as well as equal
    // game state.
    EXPECT_EQ(read_file(path("a.jsonl")), read_file(path("b.jsonl")));
  }
}

TEST_F(Runner, FrameLimitIsExactAndTheStatusIsTheGames) {
  // A limit of 0 is valid and presents nothing. The passes share one trace file, so a runner that
  // appended to it would leave 4 lines after the last pass instead of 3.
  for (const int frames : {0, 1, 3}) {
    SCOPED_TRACE(frames);
    const program_result r =
        run({"--data", kData, "--frames", std::to_string(frames), "--trace", path("t.jsonl")});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<json> trace = read_trace(path("t.jsonl"));
    EXPECT_EQ(trace.size(), static_cast<std::size_t>(frames));
    for (const json& t : trace) EXPECT_EQ(t["screen"].str(), "title") << "no Enter, no play";
  }
  // A folder without the game's files: the game's own message and status.
  fs::create_directory(path("empty"));
  // Status 1 and not 2: the folder can be entered, so the command line is good and the failure
  // comes later, from the game.
  const program_result r = run({"--data", path("empty"), "--frames", "5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(".spr"), std::string::npos) << r.err;
}

// ---- allocation failures ------------------------------------------------------

TEST_F(Runner, PlayersRecordFailingIsOutOfMemory) {
  // Enter is needed to get past the title, as the player's record is the first one made and
  // belongs to play. The message is expected on stdout, unlike the command-line errors.
  const program_result r = run({"--data", kData, "--keys", keys("0 tap enter\n"), "--frames", "20",
                                "--fail-alloc", "1", "--trace", path("t.jsonl")});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "Out of memory\n");
  EXPECT_EQ(read_file(path("t.jsonl")), "") << "no frame follows";
}

TEST_F(Runner, LaterRecordsFailingAreSilentlyNotCreated) {
  // Only the player's record is made: every shot, enemy and capsule fails.
  const std::string script = keys("0 tap enter\n2 tap space\n5 tap space\n9 tap space\n");
  // With 2 the first record still succeeds and the failures begin at the second. Three shots are
  // fired to make the game ask for records, and --check must find nothing wrong with a game that
  // goes without them.
  const program_result r = run({"--data", kData, "--seed", "9", "--keys", script, "--frames", "200",
                                "--fail-alloc", "2", "--check", "--trace", path("t.jsonl")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::vector<json> trace = read_trace(path("t.jsonl"));
  ASSERT_EQ(trace.size(), 200u);
  for (const json& t : trace) {
    EXPECT_FALSE(t["player"].is_null());
    EXPECT_TRUE(t["objects"].arr().empty()) << "presentation " << t["n"].num();
  }
}

// ---- the monkey and the checks --------------------------------------------------

TEST_F(Runner, MonkeyPlaysGameAfterGameUnderTheChecks) {
  // Two runs with the same seed and the same monkey must write the same trace. The length is
  // chosen against the thresholds below, such as more than 5000 presentations in play.
  const std::vector<std::string> args = {"--data", kData,      "--seed", "77",     "--monkey",
                                         "3",      "--frames", "6000",   "--check"};
  std::vector<std::string> first = args, second = args;
  first.insert(first.end(), {"--trace", path("a.jsonl")});
  second.insert(second.end(), {"--trace", path("b.jsonl")});
  const program_result r = run(first);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(run(second).status, 0);
  const std::string a = read_file(path("a.jsonl"));
  EXPECT_EQ(a, read_file(path("b.jsonl"))) << "the monkey is repeatable";

  const std::vector<json> trace = read_trace(path("a.jsonl"));
  ASSERT_EQ(trace.size(), 6000u);
  std::map<std::string, int> screens;
  std::set<std::string> actions;
  long long shots = 0;
  for (const json& t : trace) {
    ++screens[t["screen"].str()];
    for (const json& o : t["objects"].arr()) {
      if (!o["action"].is_null()) actions.insert(o["action"].str());
    }
    // The highest count of shots seen at once; above 0 it proves that the monkey fired.
    shots = std::max(shots, t["nbullets"].num());
  }
  EXPECT_GT(screens["play"], 5000) << "play most of the time";
  EXPECT_GT(screens["gameover"], 0);
  EXPECT_GT(trace.back()["game"].num(), 1) << "game after game";
  EXPECT_GT(shots, 0);
  // Shots and enemies must both have appeared, or the checks would have passed over a run in which
  // little happened.
  EXPECT_TRUE(actions.count("play_bullet_run"));
  EXPECT_TRUE(actions.count("enemy_run"));
}

// ---- a later stage of a game, on request ------------------------------------

TEST_F(Runner, EachGamesScoreIsSetAfterItsFirstFrame) {
  // By the rule that a key due at N shows in entry N, game 1 plays entries 0 to 3, entries 4 and 5
  // are game over, and entry 6 is the first frame of game 2.
  const std::string script = keys("0 tap enter\n4 tap escape\n6 tap enter\n");
  const program_result r = run({"--data", kData, "--seed", "4", "--keys", script, "--start-score", "5001",
                                "--frames", "10", "--trace", path("t.jsonl")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> trace = read_trace(path("t.jsonl"));
  ASSERT_EQ(trace.size(), 10u);
  EXPECT_EQ(trace[0]["score"].num(), 0) << "the first frame is played at 0";
  EXPECT_EQ(trace[1]["score"].num(), 5001);
  // A game starts with a bonus of 2, and 5001 is past the mark of 5000, so one is added in the
  // same frame in which the score is set.
  EXPECT_EQ(trace[1]["bonus"].num(), 3) << "the award of 5000 follows at once";
  // Fatal, because the two checks after it make sense only if entry 7 is the second frame of the
  // second game.
  ASSERT_EQ(trace[6]["game"].num(), 2);
  EXPECT_EQ(trace[7]["score"].num(), 5001) << "a second game is set anew";
  EXPECT_EQ(trace[7]["bonus"].num(), 2) << "its award was given in the first game";
}

}  // namespace
