// SPDX-License-Identifier: MIT
// The messages on Windows (../sdl/messages.h): the console the program was
// started from (or the pipe or file it was given); the log file; a box
// where nobody would see them otherwise.
//
// Text goes to a console as UTF-16 (WriteConsoleW), whatever its code page:
// a folder named outside ASCII reads as it is named, and the player's
// console keeps its code page. To a pipe or a file it goes as the UTF-8 it
// is, with Windows line ends.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform/sdl/messages.h"

#include <windows.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/say.h"
#include "base/utf8_path.h"
#include "platform/common/os.h"
#include "platform/desktop/message_log.h"
#include "platform/version.h"

namespace platform::messages {

namespace {

// The most of this run's messages a box shows.
constexpr std::size_t kMostInABox = 2000;

// Where a kind of text goes: nowhere (started from the desktop), a
// console, or a pipe or file.
struct Place {
  HANDLE handle = nullptr;
  bool console = false;
};

Place g_output;
Place g_errors;
std::mutex g_lock;
// Never destroyed: a message said while the program ends still finds it
// (each line is flushed as it is written).
desktop::message_log* g_log = nullptr;
std::string g_said;  // this run's messages, without the program's name

// Where the program was given somewhere to write to: a windowed program
// started from the desktop is not, and one started from a console is
// handed nothing it can write to either.
Place given(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN) return {};
  DWORD mode = 0;
  return {h, GetConsoleMode(h, &mode) != 0};
}

std::wstring wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  return w;
}

void write_to(const Place& place, const std::string& text) {
  if (!place.handle) return;
  DWORD written = 0;
  if (place.console) {
    const std::wstring w = wide(text);
    WriteConsoleW(place.handle, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    return;
  }
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteFile(place.handle, crlf.data(), static_cast<DWORD>(crlf.size()), &written, nullptr);
}

void say_line(const std::string& line) {
  const std::lock_guard<std::mutex> hold(g_lock);
  write_to(g_errors, line);
  if (g_log) g_log->keep(line);
  const std::string name = std::string(skylance::program_name()) + ": ";
  if (g_said.size() < kMostInABox) g_said += line.starts_with(name) ? line.substr(name.size()) : line;
}

void box(const std::string& text, UINT icon) {
  MessageBoxW(nullptr, wide(text).c_str(), L"Skylance", MB_OK | MB_SETFOREGROUND | icon);
}

std::string log_heading() {
  std::string heading = std::string("skylance ") + platform::kVersion;
  if (const std::optional<std::tm> now = os::local_time(std::time(nullptr))) {
    char when[32];
    if (std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &*now) > 0) heading += std::string(", ") + when;
  }
  return heading;
}

}  // namespace

void start() {
  g_output = given(STD_OUTPUT_HANDLE);
  g_errors = given(STD_ERROR_HANDLE);
  // Started from a console: what was not given goes to that console (the
  // C library's streams too, for what is written past these functions).
  if ((!g_output.handle || !g_errors.handle) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      if (!g_output.handle && std::freopen("CONOUT$", "w", stdout) != nullptr) g_output = {console, true};
      if (!g_errors.handle && std::freopen("CONOUT$", "w", stderr) != nullptr) g_errors = {console, true};
    }
  }
  const std::string folder = os::state_folder();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(skylance::utf8_path(folder), ec);
    g_log = new desktop::message_log(skylance::utf8_text(skylance::utf8_path(folder) / "skylance.log"),
                                     log_heading());
  }
  skylance::say_through(say_line);
}

void show(const std::string& text, const std::string& in_a_box) {
  std::fflush(stdout);
  write_to(g_output, text);
  if (!g_output.handle) box(in_a_box.empty() ? text : in_a_box, MB_ICONINFORMATION);
}

void show_said_before_end() {
  std::string said;
  {
    const std::lock_guard<std::mutex> hold(g_lock);
    said = g_said;
  }
  if (g_errors.handle || said.empty()) return;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  if (!said.empty() && said[0] >= 'a' && said[0] <= 'z')
    said[0] = static_cast<char>(said[0] - 'a' + 'A');  // a box's sentence
  box(said, MB_ICONERROR);
}

}  // namespace platform::messages
