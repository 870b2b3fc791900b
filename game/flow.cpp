// SPDX-License-Identifier: MIT
// The program's flow: start-up, then game after game (title, play, game
// over), until the player declines another game.
#include "game/flow.h"

#include "assets/sprite_files.h"
#include "base/program_end.h"
#include "game/actors.h"
#include "game/chance.h"
#include "game/hooks.h"
#include "game/screen_layout.h"
#include "game/state.h"
#include "graphics/font.h"
#include "graphics/pages.h"
#include "graphics/pcx.h"
#include "graphics/strips.h"
#include "keylib/keylib.h"
#include "platform/platform.h"

namespace skylance {

namespace {

bool keyboard_installed = false;

// Every loop of the flow tests its condition through here, so that a quit
// request (the window closed) ends the program at the next test.
bool keep_going(bool condition) {
  if (platform::quit_requested()) throw ProgramEnd{0, {}};
  return condition;
}

void release_game_objects() {
  free_node(play);
  play = nullptr;
  for (NODE* node = head_node; node != nullptr; node = next_node) {
    next_node = node->next;
    kill_object(node);
  }
}

void one_game() {
  ++game_number;
  game_start();
  read_pcx(kPictureFile, 1);
  read_pcx(kPictureFile, 2);
  // Every data file is read once the first game has its picture.
  if (game_number == 1) platform::data_loaded();

  shown_screen = screen_kind::title;
  while (keep_going(asci[key::enter] == 0)) page_flip();
  asci[key::enter] = 0;

  make_play();

  shown_screen = screen_kind::playing;
  while (keep_going(asci[key::escape] == 0)) {
    activat();
    page_flip();
    if (asci[key::s]) {
      sw_sound = sw_sound == 1 ? 0 : 1;
      asci[key::s] = 0;
    }
  }
  asci[key::escape] = 0;

  shown_screen = screen_kind::gameover;
  while (keep_going(asci[key::n] == 0)) {
    clear_page(1);
    clear_page(2);
    for (const game_over_line& line : kGameOverLines) eng_put(line.x, line.y, line.text, line.color);
    page_flip();
    if (asci[key::enter]) break;  // the latch stays set: the next game skips its title
  }

  release_game_objects();
  page_off();
}

// Puts the machine back as the program found it: whatever the game still
// holds is released, the keyboard handler restored, text mode set.
void clean_up() {
  release_game_objects();
  page_off();
  release_patterns();
  if (keyboard_installed) {
    restore_interrupt();
    keyboard_installed = false;
  }
  set_video_mode(3);
}

}  // namespace

void game_start() {
  make_strip_buffers();
  bonus = 2;
  sw_king = 0;
  nbullets = 0;
  score = 0;
  page_on();
}

int run_program() {
  reset_program_state();
  keyboard_installed = false;
  try {
    head_node = nullptr;
    set_video_mode(0x13);
    setting_interrupt();
    keyboard_installed = true;
    randomize();
    make_pattern();
    do {
      one_game();
    } while (asci[key::enter] != 0);
    clean_up();
    return 0;
  } catch (const ProgramEnd& end) {
    clean_up();
    if (!end.message.empty()) platform::show_fatal_message(end.message.c_str());
    return end.status;
  }
}

}  // namespace skylance
