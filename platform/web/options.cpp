// SPDX-License-Identifier: MIT
#include "platform/web/options.h"

#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/replay/key_script.h"
#include "platform/replay/replay_file.h"
#include "platform/replay/session.h"
#include "platform/web/keys.h"
#include "platform/web/pacing.h"
#include "platform/web/page.h"
#include "platform/web/web_platform.h"
#include "platform/web/web_speaker.h"

namespace platform::web::options {
namespace {

// Reads the page's settings in a fixed order and hands each on once it has been checked: seed, key
// script, replay, pace, hold and recording. The first one that cannot be used puts a message in
// the page and ends the reading with false; what was handed on before it stays set. The replay
// comes after the seed and the keys because it must know whether either was given.
bool parse_number(std::string_view text, std::uint32_t& n) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops at the first character that is no digit, so "12a" fails on ptr != end.
  // 4294967296 fails on ec, being one too large for 32 bits.
  return ec == std::errc{} && ptr == end && !text.empty();
}

// Returns false so that a caller can show the message and give up in one statement.
bool refuse(const std::string& why) {
  page::message(why, page::message_kind::bad_setting);
  return false;
}

// A replay to watch: checked, then played in place of the keyboard.
bool watch(const std::string& text, const std::string& name, const std::string& data,
           std::optional<std::uint32_t>& seed) {
  replay::replay r;
  replay::replay_error error;
  if (!replay::parse_replay(text, r, error)) {
    return refuse("The replay " + name + ", line " + std::to_string(error.line) + ": " + error.message + ".");
  }
  // Both checks come before anything is changed: a refused replay leaves the seed alone and starts
  // no playback.
  if (std::string refused; !replay::same_data_files(r.head, data, "The replay " + name, "show", refused)) {
    return refuse(refused + ".");
  }
  // Taken before the next line moves r away.
  seed = r.head.seed;
  replay::session::play(std::move(r), keys::deliver);
  return true;
}

}  // namespace

bool read(const std::string& data, std::optional<std::uint32_t>& seed) {
  // A value left by the caller would otherwise look like a given seed and make a replay be
  // refused.
  seed.reset();
  if (const auto text = page::option("seed")) {
    std::uint32_t n = 0;
    if (!parse_number(*text, n))
      return refuse("The seed " + replay::quoted(*text) + " is not a number from 0 to 4294967295.");
    seed = n;
  }
  const auto keys_text = page::option("keys");
  if (keys_text) {
    std::vector<replay::KeyEvent> script;
    replay::key_script_error error;
    if (!replay::parse_key_script(*keys_text, script, error)) {
      return refuse("Key script, line " + std::to_string(error.line) + ": " + error.message);
    }
    keys::use_script(std::move(script));
  }
  if (const auto replay_text = page::option("replay")) {
    if (keys_text || seed)
      return refuse("A replay brings its own seed and keys: not with the seed or keys settings.");
    if (!watch(*replay_text, page::option("replayName").value_or("from the address"), data, seed))
      return false;
  }
  // Being present is what counts, whatever the value; the same goes for record below.
  pacing::set_test_pace(page::option("fast").has_value());
  if (const auto hold = page::option("hold")) {
    std::uint32_t n = 0;
    if (!parse_number(*hold, n))
      return refuse("The presentation to hold " + replay::quoted(*hold) + " is not a number.");
    hold_at(n);
  }
  if (page::option("record")) web_speaker::start_recording();
  return true;
}

}  // namespace platform::web::options
