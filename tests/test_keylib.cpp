// SPDX-License-Identifier: MIT
// The keyboard handler on a stream of set-1 bytes.
#include <gtest/gtest.h>

#include <vector>

#include "keylib/keylib.h"
#include "platform/headless/headless.h"

namespace {

using namespace skylance;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::headless::reset();
    press_key = 0;
    setting_interrupt();
  }
  void TearDown() override {
    restore_interrupt();
    platform::headless::reset();
  }
  // Sends bytes as the keyboard would: each one a run of the handler.
  static void send(std::vector<std::uint8_t> bytes) {
    std::vector<platform::headless::KeyEvent> events;
    for (std::uint8_t b : bytes) events.push_back({0, b});
    platform::headless::set_key_events(events);
    // Re-installing delivers the due bytes to the handler in place.
    platform::install_keyboard_handler(keyboard);
  }
};

TEST_F(Keyboard, HeldKeyWithAutoRepeatIsOnePress) {
  send({0x39, 0x39, 0x39, 0x39});
  EXPECT_EQ(scan[0x39], 1);
  EXPECT_EQ(asci[0x39], 1);
  EXPECT_EQ(press_key, 0x39);
  asci[0x39] = 0;  // the game consumes the press
  send({0x39, 0x39});
  EXPECT_EQ(asci[0x39], 0) << "repeats of a held key are no new press";
  send({0xB9, 0x39});
  EXPECT_EQ(asci[0x39], 1) << "a press after the release is a new one";
}

TEST_F(Keyboard, PressAndReleaseBetweenReadsStaysLatched) {
  send({0x1C, 0x9C, 0x1C, 0x9C});
  EXPECT_EQ(scan[0x1C], 0);
  EXPECT_EQ(asci[0x1C], 1);
}

TEST_F(Keyboard, ReleaseOfAKeyNeverPressedSetsNoLatch) {
  send({0x9F});
  EXPECT_EQ(scan[0x1F], 0);
  EXPECT_EQ(asci[0x1F], 0);
  EXPECT_EQ(press_key, 0);
  // Held since before installation: its next auto-repeat counts as a press.
  send({0x1F});
  EXPECT_EQ(asci[0x1F], 1);
}

TEST_F(Keyboard, KeysHeldTogetherAreIndependent) {
  send({0x48, 0x4B, 0xC8});
  EXPECT_EQ(scan[0x48], 0);
  EXPECT_EQ(scan[0x4B], 1);
  EXPECT_EQ(press_key, 0x4B);
}

TEST_F(Keyboard, PrefixBytesOnlyClearUnusedEntries) {
  // Grey Up arrow, then keypad Enter, then Pause (E1 1D 45 E1 9D C5).
  send({0xE0, 0x48, 0xE0, 0x1C, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  EXPECT_EQ(scan[0x48], 1) << "the grey arrow is the keypad arrow to the game";
  EXPECT_EQ(asci[0x1C], 1) << "keypad Enter is Enter";
  EXPECT_EQ(scan[0x60], 0);
  EXPECT_EQ(scan[0x61], 0);
  EXPECT_EQ(asci[0x60], 0);
  EXPECT_EQ(asci[0x61], 0);
  send({0xE0, 0xC8});
  EXPECT_EQ(scan[0x48], 0);
}

TEST_F(Keyboard, InstallClearsTablesAndRestorePutsOldHandlerBack) {
  send({0x01});
  ASSERT_EQ(asci[0x01], 1);
  restore_interrupt();
  EXPECT_TRUE(platform::headless::platform_keyboard_handler_installed());
  EXPECT_EQ(asci[0x01], 1) << "restoring leaves the tables alone";
  setting_interrupt();
  EXPECT_FALSE(platform::headless::platform_keyboard_handler_installed());
  EXPECT_EQ(asci[0x01], 0);
  EXPECT_EQ(scan[0x01], 0);
}

}  // namespace
