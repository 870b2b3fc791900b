// SPDX-License-Identifier: MIT
// The window system's answers on X (platform/sdl/window_system.h): the
// window's attributes, the window manager's check window and its
// _NET_SUPPORTED list, and the errors Xlib reports about the game's window.
#include "platform/sdl/window_system.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::window_system {
namespace {

struct Watch {
  Display* display = nullptr;
  Window window = 0;
  bool gone = false;
  bool probing = false;  // errors expected (a window that may be gone): taken and noted
  bool probe_failed = false;
  int (*previous_errors)(Display*, XErrorEvent*) = nullptr;
  int (*previous_io_errors)(Display*) = nullptr;
  void (*lost_display)() = nullptr;
};

Watch g_watch;

// Errors about the game's window mean that someone destroyed it: from then
// on every request about it fails, and all of them are taken here. Other
// errors go to the handler that was in place before (SDL's).
int on_error(Display* display, XErrorEvent* e) {
  const bool about_window =
      e->resourceid == g_watch.window && (e->error_code == BadWindow || e->error_code == BadDrawable);
  if (about_window) g_watch.gone = true;
  if (g_watch.gone) return 0;
  if (g_watch.probing) {
    g_watch.probe_failed = true;
    return 0;
  }
  return g_watch.previous_errors ? g_watch.previous_errors(display, e) : 0;
}

int on_io_error(Display*) {
  if (g_watch.lost_display) g_watch.lost_display();
  return 0;  // not reached: lost_display ends the program
}

// A property of `window` holding one window id, or 0.
Window window_property(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window found = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_WINDOW && format == 32 && count == 1) found = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  return found;
}

bool supports_fullscreen(Display* display, Window root) {
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && type == XA_ATOM && format == 32; ++i) {
      if (atoms[i] == fullscreen) found = true;
    }
    XFree(data);
  }
  return found;
}

bool set(const char* value) { return value && *value; }

}  // namespace

const char* no_display() {
  if (set(SDL_getenv("DISPLAY")) || set(SDL_getenv("WAYLAND_DISPLAY"))) return nullptr;
  return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

const char* display_name() {
  const char* x = SDL_getenv("DISPLAY");
  if (set(x)) return x;
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  return set(wayland) ? wayland : "";
}

void watch(SDL_Window* window, void (*lost_display)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_watch = Watch{};
  g_watch.display = info.info.x11.display;
  g_watch.window = info.info.x11.window;
  g_watch.lost_display = lost_display;
  g_watch.previous_errors = XSetErrorHandler(on_error);
  g_watch.previous_io_errors = XSetIOErrorHandler(on_io_error);
}

void forget() {
  if (!g_watch.display) return;
  XSync(g_watch.display, False);
  if (XSetErrorHandler(g_watch.previous_errors) != on_error) XSetErrorHandler(nullptr);
  XSetIOErrorHandler(g_watch.previous_io_errors);
  g_watch = Watch{};
}

bool real_size(int* width, int* height) {
  if (!g_watch.display || g_watch.gone) return false;
  XWindowAttributes a{};
  if (XGetWindowAttributes(g_watch.display, g_watch.window, &a) == 0) return false;
  *width = a.width;
  *height = a.height;
  return true;
}

bool window_gone() { return g_watch.gone; }

bool no_fullscreen_manager() {
  if (!g_watch.display) return false;
  Display* d = g_watch.display;
  const Window root = DefaultRootWindow(d);
  // A running manager names a window of its own on the root, which names
  // itself again (a name left behind by a manager that quit does not).
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  g_watch.probing = true;
  g_watch.probe_failed = false;
  const Window manager = window_property(d, root, check);
  const bool running = manager != 0 && window_property(d, manager, check) == manager;
  const bool can = running && supports_fullscreen(d, root);
  XSync(d, False);
  g_watch.probing = false;
  return !can || g_watch.probe_failed;
}

}  // namespace platform::window_system
