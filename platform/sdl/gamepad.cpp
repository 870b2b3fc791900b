// SPDX-License-Identifier: MIT
#include "platform/sdl/gamepad.h"

#include <vector>

#include "platform/common/pad_keys.h"
#include "platform/sdl/hold.h"
#include "platform/sdl/keyboard.h"
#include "platform/sdl/settings_file.h"

namespace platform::gamepad {
namespace {

// Turns controller events into presses and releases of the game's keys. on_event() and tick() feed
// one shared mapper, and send() passes the changes it returns to keyboard::send_key().
// keyboard_key() runs the other way: the keyboard asks the mapper whether its own press or release
// still needs bytes. Pads are heard only after open() has succeeded; close() undoes it and leaves
// a fresh mapper.
struct Pads {
  bool listening = false;
  std::vector<SDL_GameController*> open;
  pad::Mapper mapper;
};

Pads& pads() {
  static Pads p;
  return p;
}

void send(const std::vector<pad::Change>& changes) {
  for (const pad::Change& c : changes) keyboard::send_key(bindings::usb_of(c.key), c.down);
}

bool input_of(Uint8 button, pad::Input* in) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      *in = pad::Input::up;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      *in = pad::Input::down;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      *in = pad::Input::left;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      *in = pad::Input::right;
      return true;
    case SDL_CONTROLLER_BUTTON_A:
      *in = pad::Input::south;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      *in = pad::Input::start;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      *in = pad::Input::back;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      *in = pad::Input::north;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      *in = pad::Input::east;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      *in = pad::Input::west;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      *in = pad::Input::left_shoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      *in = pad::Input::right_shoulder;
      return true;
    default:
      return false;
  }
}

// `id` is the instance id that SDL gives for a removal, not the device index of an arrival, so the
// open pads are searched by their joystick's id. The loop stops right after the erase, which
// invalidates `it`.
void close_pad(SDL_JoystickID id) {
  Pads& p = pads();
  for (auto it = p.open.begin(); it != p.open.end(); ++it) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
    SDL_GameControllerClose(*it);
    p.open.erase(it);
    break;
  }
  send(pad::release_pads(p.mapper));  // what the pad held is let go
}

// The left stick's last position. SDL reports one axis per event, while pad::stick() takes both: x
// moved to 20000 and then y to -9000 gives stick(20000, 0), then stick(20000, -9000).
int left_x = 0;
int left_y = 0;
pad::GameOverTest g_on_game_over = nullptr;

}  // namespace

// Kept outside the mapper too, since close() replaces the mapper and has to put the test back.
void set_game_over_test(pad::GameOverTest on_game_over) {
  g_on_game_over = on_game_over;
  pads().mapper.on_game_over = on_game_over;
}

void open() {
  Pads& p = pads();
  // SDL counts the inits of a subsystem; `listening` keeps one init to the one quit in close().
  if (p.listening || !settings_file::current().gamepad) return;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // no pads: the keyboard plays
  pad::bind(p.mapper, settings_file::current().pad);
  p.listening = true;  // pads already connected come as "added" events
}

void close() {
  Pads& p = pads();
  if (!p.listening) return;
  for (SDL_GameController* c : p.open) SDL_GameControllerClose(c);
  p.open.clear();
  p.mapper = pad::Mapper{};
  p.mapper.on_game_over = g_on_game_over;
  left_x = left_y = 0;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  p.listening = false;
}

void on_event(const SDL_Event& e) {
  Pads& p = pads();
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_IsGameController(e.cdevice.which)) {
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) p.open.push_back(c);
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      close_pad(e.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      pad::Input in{};
      // While the game is held a press is dropped but a release still goes through, so a button
      // pressed earlier does not stay down in the mapper.
      if (!input_of(e.cbutton.button, &in) || (down && hold::held())) break;
      send(pad::input(p.mapper, in, down, static_cast<std::int64_t>(SDL_GetTicks64())));
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) left_x = e.caxis.value;
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) left_y = e.caxis.value;
      if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX && e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) break;
      // The position is already noted, so the first motion after the hold brings the latest value
      // of both axes.
      if (hold::held()) break;
      send(pad::stick(p.mapper, left_x, left_y));
      break;
    default:
      break;
  }
}

bool shared_key(int usb) { return bindings::game_key_at(usb) >= 0; }

bool keyboard_key(int usb, bool down) {
  const int k = bindings::game_key_at(usb);
  // An index below 0 is no game key, so the answer is true. Otherwise the call also updates the
  // mapper; its changes are only tested here, as the caller delivers the bytes itself.
  return k < 0 || !pad::keyboard(pads().mapper, static_cast<bindings::GameKey>(k), down).empty();
}

void tick() { send(pad::tick(pads().mapper, static_cast<std::int64_t>(SDL_GetTicks64()))); }

void release() {
  Pads& p = pads();
  send(pad::release_pads(p.mapper));
  // Without this, a later event for one axis would bring back the other's old position.
  left_x = left_y = 0;
}

}  // namespace platform::gamepad
