// SPDX-License-Identifier: MIT
// The web page's keys: the browser's name of each key position to the bytes
// a PC keyboard sends, as the window build sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/scancodes.h"
#include "platform/web/dom_keys.h"

namespace {

using Bytes = std::vector<int>;

// One row of the table: a browser key name and the exact bytes expected when that key goes down
// and when it comes up. An empty list means nothing may be sent.
struct Case {
  const char* code;
  Bytes make;
  Bytes release;
};

// Copies only the first make_length entries, so a length of 0 gives an empty vector that equals a
// row's {}.
Bytes make_of(const platform::keys::KeyBytes& k) { return Bytes(k.make, k.make + k.make_length); }
Bytes release_of(const platform::keys::KeyBytes& k) { return Bytes(k.release, k.release + k.release_length); }

TEST(WebKeys, BrowserKeyNamesSendTheKeyboardsBytes) {
  // A release is the make code with 0x80 added after any 0xE0 prefix: ArrowUp's 0x48 becomes 0xC8.
  // Print Screen lets go of its two codes in reverse order, and Pause carries its break codes
  // inside the make, so its release is empty.
  const Case cases[] = {
      {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"ArrowRight", {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"ArrowDown", {0xE0, 0x50}, {0xE0, 0xD0}},
      {"Space", {0x39}, {0xB9}},
      {"Enter", {0x1C}, {0x9C}},
      {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"Escape", {0x01}, {0x81}},
      {"KeyS", {0x1F}, {0x9F}},
      {"KeyN", {0x31}, {0xB1}},
      {"KeyA", {0x1E}, {0x9E}},
      {"KeyZ", {0x2C}, {0xAC}},
      {"Digit1", {0x02}, {0x82}},
      {"Digit0", {0x0B}, {0x8B}},
      {"ShiftLeft", {0x2A}, {0xAA}},
      {"AltRight", {0xE0, 0x38}, {0xE0, 0xB8}},
      {"IntlBackslash", {0x56}, {0xD6}},
      {"Numpad7", {0x47}, {0xC7}},
      {"Home", {0xE0, 0x47}, {0xE0, 0xC7}},
      {"F11", {0x57}, {0xD7}},
      {"PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      // Names the table does not know, and near misses, send nothing.
      {"", {}, {}},
      {"Fn", {}, {}},
      {"Key", {}, {}},
      {"KeyAA", {}, {}},
      {"Keya", {}, {}},
      {"Digit", {}, {}},
      {"arrowup", {}, {}},
  };
  for (const Case& c : cases) {
    // Unknown names take both lookups too, so whatever the first returns for them must give zero
    // lengths in the second.
    const platform::keys::KeyBytes k = platform::keys::key_bytes(platform::web::usb_for_code(c.code));
    EXPECT_EQ(make_of(k), c.make) << c.code;
    EXPECT_EQ(release_of(k), c.release) << c.code;
  }
}

TEST(WebKeys, OnlyTheGamesKeysLoseTheBrowsersAction) {
  for (const char* code : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space", "Enter", "NumpadEnter",
                           "Escape", "KeyS", "KeyN"}) {
    EXPECT_TRUE(platform::web::is_game_key(platform::web::usb_for_code(code))) << code;
  }
  // KeyA, F11 and Digit1 do send bytes in the table above, so having bytes doesn't make a key one
  // of the game's.
  for (const char* code : {"KeyA", "F5", "F11", "F12", "Tab", "ControlLeft", "Digit1", ""}) {
    EXPECT_FALSE(platform::web::is_game_key(platform::web::usb_for_code(code))) << code;
  }
}

}  // namespace
