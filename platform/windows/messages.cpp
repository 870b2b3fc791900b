// SPDX-License-Identifier: MIT
// The messages on Windows (../sdl/messages.h): the standard error in the
// log file, the standard output on the console the program was started
// from.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "platform/sdl/messages.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::messages {

namespace {

bool has_handle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

void start() {
  // Output a caller catches (a pipe, a file) stays where it is.
  if (!has_handle(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
  }
  const std::string folder = os::state_folder();
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(skylance::utf8_path(folder), ec);
  const std::wstring log = (skylance::utf8_path(folder) / "skylance.log").wstring();
  if (_wfreopen(log.c_str(), L"w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace platform::messages
