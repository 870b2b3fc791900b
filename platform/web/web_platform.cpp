// The machine of platform.h in a web page, through Emscripten: a canvas,
// keyboard events, Web Audio and the Gamepad API. The page's own side
// (page/skylance-page.js) owns the canvas and the browser's events; this
// side owns what the game sees.
//
// Display: the 320x200 frame at 4:3 in the canvas, letterboxed in black,
// enlarged by the window build's sharp scaler (platform/common) to the
// canvas's size in real device pixels, so it is just as sharp at every size
// and pixel ratio.
//
// Time: the game's blocking waits stay blocking; Asyncify hands the browser
// its turn inside them. present() shows at most 30 frames a second, on
// absolute deadlines of performance.now(), at the display refresh nearest
// each deadline (requestAnimationFrame): a 60 Hz display shows every frame
// for two refreshes. Waits inside a frame count against its 33.3 ms. While
// the tab is hidden the browser runs no refreshes and the game stands still.
//
// Keyboard: every key event by its position (KeyboardEvent.code) becomes
// the bytes a PC keyboard sends (scan code set 1), as in the window build,
// queued and handed to the game's handler right after the next
// presentation. A lost focus or a hidden tab releases every held key.
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/fnv1a.h"
#include "platform/common/frame_pacer.h"
#include "platform/common/letterbox.h"
#include "platform/common/palette_table.h"
#include "platform/common/scancodes.h"
#include "platform/common/sharp_scaler.h"
#include "platform/platform.h"
#include "platform/replay/key_script.h"
#include "platform/replay/player.h"
#include "platform/replay/replay_file.h"
#include "platform/web/dom_keys.h"
#include "platform/web/web_speaker.h"

// ---- the page's side ----------------------------------------------------------
// (JavaScript inside the macros: kept out of the C++ formatter's reach)
// clang-format off

// The canvas's size in device pixels.
EM_JS(int, page_canvas_width, (), { return SkylancePage.canvasWidth(); });
EM_JS(int, page_canvas_height, (), { return SkylancePage.canvasHeight(); });

// Waits for the display refresh nearest to deadline_ms (performance.now()
// time; 0: the next one), draws the w x h RGBA pixels at (x, y) there when
// pixels is not 0, and returns the time of that refresh.
EM_ASYNC_JS(double, page_present, (double deadline_ms, const void* pixels, int x, int y, int w, int h),
            { return await SkylancePage.present(deadline_ms, pixels, x, y, w, h); });

// The same at once, without waiting (the test pace).
EM_JS(double, page_draw_now, (const void* pixels, int x, int y, int w, int h),
      { return SkylancePage.drawNow(pixels, x, y, w, h); });

EM_JS(void, page_message, (const char* text, int kind), { SkylancePage.message(UTF8ToString(text), kind); });

// The page's setting `name` (from its address or the test hook) as a new
// string for free(), or 0 where it is not given.
EM_JS(char*, page_option, (const char* name), {
  const value = SkylancePage.option(UTF8ToString(name));
  if (value === null || value === undefined) return 0;
  const text = String(value);
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// Polls the gamepads; the page hands their changes back through web_key.
EM_JS(void, page_poll_gamepads, (), { SkylancePage.pollGamepads(); });
// clang-format on

namespace platform {
namespace {

constexpr std::size_t kMaxHashes = 1u << 20;  // about ten hours of frames
constexpr std::size_t kMaxKeyLog = 1u << 16;
constexpr std::size_t kMaxRecorded = 1u << 22;  // key bytes of the run's replay: days of play
constexpr int kUsbEscape = 41;

void platform_own_keyboard_handler() {}

struct Machine {
  std::array<std::uint8_t, kScreenBytes> screen{};
  std::array<std::uint8_t, 768> palette{};
  std::array<std::uint32_t, 256> colours{};  // as the canvas's RGBA bytes
  bool palette_changed = true;
  int mode = 0;

  KeyboardHandler handler = platform_own_keyboard_handler;
  std::uint8_t port = 0;
  // Keys whose release is owed to the game: which sources hold them.
  std::array<std::uint8_t, keys::kUsbLimit> held{};
  std::vector<std::uint8_t> pending;   // key bytes for the next presentation
  std::array<char, 64> code_buffer{};  // the page writes a key's name here

  pacing::FramePacer pacer = pacing::make_pacer(1'000'000, kFrameRate);
  std::uint64_t presented = 0;
  std::vector<std::uint64_t> hashes;
  std::vector<web::KeyLogEntry> key_log;

  // The picture in the canvas.
  letterbox::Layout layout;
  sharp::Scaler scaler;
  std::vector<std::uint32_t> pixels;
  int canvas_w = 0;
  int canvas_h = 0;
  std::array<std::uint8_t, kScreenBytes> drawn{};
  bool redraw = true;

  // Settings of a test run.
  bool fast = false;  // no real waiting: as fast as the page allows
  std::int64_t hold = -1;
  std::vector<replay::KeyEvent> script;
  std::size_t next_scripted = 0;
  bool scripted = false;  // keys come from the script, not from the keyboard

  // The run's replay: recorded as it goes, or played instead of the keyboard.
  bool watching = false;  // a replay plays: the keyboard only ends it
  replay::player player;
  bool quit_asked = false;  // Escape while watching
  std::uint32_t waits = 0;  // waits of more than 0 ms since the last presentation
  bool recording = false;
  replay::header head;  // the recorded run's
  std::vector<replay::KeyEvent> recorded;
  std::vector<std::uint32_t> scores;
  replay::session::probe_fn probe = nullptr;
  bool recording_full = false;
  bool run_over = false;
  std::string replay_text;  // the last one asked for by the page
};

Machine& m() {
  static Machine machine;
  return machine;
}

double now_ms() { return emscripten_get_now(); }

void deliver(std::uint8_t byte) {
  Machine& mc = m();
  if (mc.handler == platform_own_keyboard_handler) return;  // nobody listens yet
  mc.port = byte;
  if (mc.key_log.size() < kMaxKeyLog) mc.key_log.push_back({mc.presented, byte});
  if (mc.recording) {
    // Past the limit the replay stops where its bytes do, as a replay cut
    // short: never a complete one that lacks bytes.
    if (mc.recorded.size() < kMaxRecorded && !mc.recording_full) {
      mc.recorded.push_back({mc.presented, byte, mc.waits});
    } else {
      mc.recording_full = true;
    }
  }
  mc.handler();
}

void deliver_due() {
  Machine& mc = m();
  if (mc.handler == platform_own_keyboard_handler) return;
  while (mc.next_scripted < mc.script.size() && mc.script[mc.next_scripted].at <= mc.presented) {
    deliver(mc.script[mc.next_scripted++].byte);
  }
  if (mc.pending.empty()) return;
  std::vector<std::uint8_t> bytes;
  bytes.swap(mc.pending);
  for (std::uint8_t b : bytes) deliver(b);
}

void queue_bytes(const std::uint8_t* bytes, int count) {
  Machine& mc = m();
  if (mc.scripted) return;
  mc.pending.insert(mc.pending.end(), bytes, bytes + count);
}

// The canvas wants RGBA bytes: the colour table with red and blue swapped.
void build_canvas_colours() {
  Machine& mc = m();
  palette::build_colour_table(mc.palette.data(), mc.colours.data());
  for (std::uint32_t& c : mc.colours) {
    c = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
  }
}

// Brings the picture up to date with the screen and the canvas's size;
// false when the canvas already shows it.
bool prepare_picture() {
  Machine& mc = m();
  const int w = page_canvas_width();
  const int h = page_canvas_height();
  if (w != mc.canvas_w || h != mc.canvas_h) {
    mc.canvas_w = w;
    mc.canvas_h = h;
    mc.layout = letterbox::layout_for(w, h);
    mc.scaler = sharp::make_scaler(mc.layout);
    mc.pixels.assign(static_cast<std::size_t>(std::max(mc.layout.shown.w, 0)) *
                         static_cast<std::size_t>(std::max(mc.layout.shown.h, 0)),
                     0);
    mc.redraw = true;
  }
  if (!mc.redraw && !mc.palette_changed && mc.drawn == mc.screen) return false;
  if (mc.palette_changed) build_canvas_colours();
  mc.palette_changed = false;
  mc.redraw = false;
  mc.drawn = mc.screen;
  if (mc.pixels.empty()) return false;
  sharp::scale_frame(mc.scaler, mc.screen.data(), mc.colours.data(), mc.pixels.data(),
                     mc.layout.shown.w * static_cast<int>(sizeof(std::uint32_t)));
  return true;
}

// Waits for the refresh at `deadline_ms` and shows the picture there.
double show_picture(double deadline_ms) {
  Machine& mc = m();
  const bool draw = prepare_picture();
  const letterbox::Rect& r = mc.layout.shown;
  return page_present(deadline_ms, draw ? mc.pixels.data() : nullptr, r.x, r.y, r.w, r.h);
}

// A test run can stop at one presentation and keep showing it (at whatever
// size the page takes meanwhile), for screenshots.
[[noreturn]] void hold_forever() {
  page_message("", 3);  // tells the page that the run holds
  for (;;) show_picture(0);
}

bool parse_seed(std::string_view text, std::uint32_t& seed) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, seed);
  return ec == std::errc{} && ptr == end && !text.empty();
}

std::string take_option(const char* name, bool* given) {
  char* value = page_option(name);
  *given = value != nullptr;
  std::string text = value ? value : "";
  std::free(value);
  return text;
}

}  // namespace

// ---- platform.h -------------------------------------------------------------

void set_video_mode(int mode) {
  if (mode == 0x13 || mode == 0x03) m().mode = mode;
  if (mode == 0x03) {
    // Text mode: the game is done with the keyboard.
    m().held.fill(0);
    m().pending.clear();
  }
}

std::uint8_t* screen_buffer() { return m().screen.data(); }

void present() {
  Machine& mc = m();
  if (mc.hashes.size() < kMaxHashes) mc.hashes.push_back(fnv1a64(mc.screen.data(), mc.screen.size()));
  double shown = 0;
  if (mc.fast) {
    const bool draw = prepare_picture();
    const letterbox::Rect& r = mc.layout.shown;
    shown = page_draw_now(draw ? mc.pixels.data() : nullptr, r.x, r.y, r.w, r.h);
    emscripten_sleep(0);  // the browser's turn: events, the test's questions
  } else {
    const double deadline = mc.pacer.started ? static_cast<double>(mc.pacer.deadline) / 1000.0 : 0.0;
    shown = show_picture(deadline);
    pacing::frame_shown(mc.pacer, static_cast<std::int64_t>(shown * 1000.0));
  }
  ++mc.presented;
  mc.waits = 0;
  if (mc.recording && mc.probe) replay::session::keep_score(mc.scores, mc.probe());
  if (mc.hold >= 0 && mc.presented == static_cast<std::uint64_t>(mc.hold) + 1) hold_forever();
  web_speaker::presented(now_ms());
  page_poll_gamepads();
  if (mc.watching) replay::deliver_due(mc.player, mc.presented, 0, deliver);
  deliver_due();
}

void set_palette(const std::uint8_t rgb[768]) {
  Machine& mc = m();
  for (int i = 0; i < 768; ++i) mc.palette[i] = rgb[i] & 63;
  mc.palette_changed = true;
}

KeyboardHandler install_keyboard_handler(KeyboardHandler handler) {
  Machine& mc = m();
  const KeyboardHandler old = mc.handler;
  mc.handler = handler ? handler : platform_own_keyboard_handler;
  deliver_due();
  return old;
}

std::uint8_t read_keyboard_port() { return m().port; }

void end_of_interrupt() {}

void speaker_tone(int hz) {
  if (hz <= 18) return;
  web_speaker::tone(hz, now_ms());
}

void speaker_off() { web_speaker::off(); }

void wait_ms(int ms) {
  if (ms <= 0) return;
  Machine& mc = m();
  ++mc.waits;
  if (mc.watching) replay::deliver_due(mc.player, mc.presented, mc.waits, deliver);
  web_speaker::waited(ms);
  if (mc.fast) return;
  const double deadline = now_ms() + ms;
  for (;;) {
    const double left = deadline - now_ms();
    if (left <= 0) break;
    // The browser's timers wake a little late: sleep to shortly before the
    // end and watch the clock for the last fraction of a millisecond.
    if (left >= 1.5) {
      emscripten_sleep(static_cast<unsigned>(left - 0.5));
    } else {
      while (now_ms() < deadline) {
      }
      break;
    }
  }
}

std::uint32_t calendar_seconds() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// A replay's bytes from before the first presentation arrive now, as in
// the window build.
void data_loaded() {
  Machine& mc = m();
  if (mc.watching) replay::deliver_due(mc.player, mc.presented, mc.waits, deliver);
}

bool quit_requested() {
  const Machine& mc = m();
  return mc.quit_asked || (mc.watching && replay::quit_due(mc.player, mc.presented));
}

void show_fatal_message(const char* text) { page_message(text, 1); }

// ---- the web machine ----------------------------------------------------------

namespace web {

bool configure(std::uint32_t* seed, bool* seed_given) {
  Machine& mc = m();
  *seed_given = false;
  bool given = false;
  const std::string seed_text = take_option("seed", &given);
  if (given) {
    if (!parse_seed(seed_text, *seed)) {
      page_message(("The seed '" + seed_text + "' is not a number from 0 to 4294967295.").c_str(), 2);
      return false;
    }
    *seed_given = true;
  }
  const std::string keys = take_option("keys", &given);
  if (given) {
    replay::key_script_error error;
    if (!replay::parse_key_script(keys, mc.script, error)) {
      page_message(("Key script, line " + std::to_string(error.line) + ": " + error.message).c_str(), 2);
      return false;
    }
    std::stable_sort(mc.script.begin(), mc.script.end(),
                     [](const replay::KeyEvent& a, const replay::KeyEvent& b) { return a.at < b.at; });
    mc.scripted = true;
  }
  std::string replay_name = take_option("replayName", &given);
  if (!given) replay_name = "from the address";
  const std::string replay_text = take_option("replay", &given);
  if (given) {
    if (mc.scripted || *seed_given) {
      page_message("A replay brings its own seed and keys: not with the seed or keys settings.", 2);
      return false;
    }
    replay::replay r;
    replay::replay_error error;
    if (!replay::parse_replay(replay_text, r, error)) {
      page_message(
          ("The replay " + replay_name + ", line " + std::to_string(error.line) + ": " + error.message + ".")
              .c_str(),
          2);
      return false;
    }
    if (std::string refused;
        !replay::same_data_files(r.head, ".", "The replay " + replay_name, "show", refused)) {
      page_message((refused + ".").c_str(), 2);
      return false;
    }
    *seed = r.head.seed;
    *seed_given = true;
    mc.watching = true;
    mc.scripted = true;  // the keyboard's bytes are not the game's
    mc.player = replay::make_player(std::move(r));
  }
  take_option("fast", &mc.fast);
  const std::string hold = take_option("hold", &given);
  if (given) {
    std::uint32_t n = 0;
    if (!parse_seed(hold, n)) {
      page_message(("The presentation to hold '" + hold + "' is not a number.").c_str(), 2);
      return false;
    }
    mc.hold = n;
  }
  bool record = false;
  take_option("record", &record);
  if (record) web_speaker::start_recording();
  return true;
}

void record_run(std::uint32_t seed, replay::session::probe_fn probe) {
  Machine& mc = m();
  if (mc.watching) return;
  mc.recording = true;
  mc.probe = probe;
  mc.head = replay::header{replay::program_version(), replay::data_digest("."), seed, std::nullopt};
}

void run_ended() {
  Machine& mc = m();
  mc.run_over = true;
}

bool watching() { return m().watching; }

}  // namespace web
}  // namespace platform

// ---- called by the page -------------------------------------------------------

extern "C" {

EMSCRIPTEN_KEEPALIVE char* web_key_code_buffer() { return platform::m().code_buffer.data(); }

// A key event for the key named in the code buffer, from `source`: 1 the
// keyboard, 2 a gamepad, 4 the on-screen controls of a touch screen. A key
// held by several goes up when all have let go.
// Returns 1 when the page should keep the browser's own action from it (a
// key of the game's).
EMSCRIPTEN_KEEPALIVE int web_key(int down, int source) {
  using namespace platform;
  Machine& mc = m();
  mc.code_buffer.back() = '\0';
  const int usb = web::usb_for_code(mc.code_buffer.data());
  if (usb <= 0 || usb >= keys::kUsbLimit || (source != 1 && source != 2 && source != 4)) return 0;
  if (mc.watching) {  // watching a replay: the keyboard only ends it
    if (down && usb == kUsbEscape) mc.quit_asked = true;
    return web::is_game_key(usb) ? 1 : 0;
  }
  const keys::KeyBytes k = keys::key_bytes(usb);
  std::uint8_t& held = mc.held[static_cast<std::size_t>(usb)];
  const auto bit = static_cast<std::uint8_t>(source);
  if (down) {
    // A key held down on the keyboard repeats its make code, as a
    // keyboard's typematic does; a gamepad or a touch adds no repeats of its own.
    if (source == 1 || held == 0) queue_bytes(k.make, k.make_length);
    if (k.release_length > 0) held = static_cast<std::uint8_t>(held | bit);
  } else if ((held & bit) != 0) {
    held = static_cast<std::uint8_t>(held & ~bit);
    if (held == 0) queue_bytes(k.release, k.release_length);
  }
  return web::is_game_key(usb) ? 1 : 0;
}

// The page lost the focus or was hidden: every held key goes up.
EMSCRIPTEN_KEEPALIVE void web_release_keys() {
  using namespace platform;
  Machine& mc = m();
  for (int usb = 0; usb < keys::kUsbLimit; ++usb) {
    if (mc.held[static_cast<std::size_t>(usb)] == 0) continue;
    mc.held[static_cast<std::size_t>(usb)] = 0;
    const keys::KeyBytes k = keys::key_bytes(usb);
    queue_bytes(k.release, k.release_length);
  }
}

EMSCRIPTEN_KEEPALIVE void web_sound_start(int rate, int buffer_frames) {
  platform::web_speaker::start_live(rate, buffer_frames, platform::now_ms());
}

EMSCRIPTEN_KEEPALIVE float* web_audio_buffer(int frames) {
  static std::vector<float> buffer;
  buffer.resize(static_cast<std::size_t>(std::max(frames, 1)));
  return buffer.data();
}

EMSCRIPTEN_KEEPALIVE void web_audio_render(float* out, int frames, double now) {
  platform::web_speaker::render_live(out, frames, now);
}

EMSCRIPTEN_KEEPALIVE double web_presentations() { return static_cast<double>(platform::m().presented); }
EMSCRIPTEN_KEEPALIVE const std::uint64_t* web_frame_hashes() { return platform::m().hashes.data(); }
EMSCRIPTEN_KEEPALIVE double web_frame_hash_count() {
  return static_cast<double>(platform::m().hashes.size());
}
EMSCRIPTEN_KEEPALIVE const platform::web::KeyLogEntry* web_key_log() { return platform::m().key_log.data(); }
EMSCRIPTEN_KEEPALIVE int web_key_log_length() { return static_cast<int>(platform::m().key_log.size()); }
// Where the picture lies in the canvas: x, y, width, height in device pixels.
EMSCRIPTEN_KEEPALIVE const int* web_shown_rect() {
  static int rect[4];
  const platform::letterbox::Rect& r = platform::m().layout.shown;
  rect[0] = r.x;
  rect[1] = r.y;
  rect[2] = r.w;
  rect[3] = r.h;
  return rect;
}

// The run's replay so far (complete once the run is over), for the page's
// "Save replay"; its length in bytes through web_replay_length.
EMSCRIPTEN_KEEPALIVE const char* web_replay_text() {
  using namespace platform;
  Machine& mc = m();
  std::string& text = mc.replay_text;
  text.clear();
  if (!mc.recording) return text.c_str();
  const bool complete = mc.run_over && !mc.recording_full;
  replay::header head = mc.head;
  if (complete) head.scores = mc.scores;
  text = replay::header_line(head);
  for (const replay::KeyEvent& e : mc.recorded) text += replay::event_line(e);
  if (complete) text += replay::end_line({mc.presented, false});
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int web_replay_length() { return static_cast<int>(platform::m().replay_text.size()); }
EMSCRIPTEN_KEEPALIVE int web_watching() { return platform::m().watching ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const float* web_recording() { return platform::web_speaker::recorded().data(); }
EMSCRIPTEN_KEEPALIVE int web_recording_length() {
  return static_cast<int>(platform::web_speaker::recorded().size());
}

}  // extern "C"
