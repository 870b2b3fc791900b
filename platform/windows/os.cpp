// SPDX-License-Identifier: MIT
// platform/common/os.h on Windows: the wide API, from UTF-8 paths.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// (after windows.h, which they need)
#include <shlobj.h>

#include <string>

#include "base/utf8_path.h"
#include "platform/common/os.h"

namespace platform::os {

namespace {

// An empty result names no file, so the CreateFileW calls that take it unchecked fail as they do
// for any name that cannot be opened.
std::wstring wide(const std::string& path) {
  try {
    return skylance::utf8_path(path).wstring();
  } catch (const std::exception&) {
    return {};  // not UTF-8: no such file
  }
}

// Text that cannot be converted comes back empty: last_error then falls back to the code's number,
// and known_folder reports no folder.
std::string utf8(const wchar_t* text) {
  try {
    return skylance::utf8_text(std::filesystem::path(text));
  } catch (const std::exception&) {
    return {};
  }
}

// The system's words for the last error, without the line end.
std::string last_error() {
  // Read before anything else, since the calls below may set a new last error.
  const DWORD code = GetLastError();
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`, hence
  // the cast; LocalFree must release it. IGNORE_INSERTS leaves marks such as %1 as they are,
  // because no arguments are passed for them.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = n > 0 ? utf8(message) : std::string();
  if (message != nullptr) LocalFree(message);
  // "Access is denied.\r\n" becomes "Access is denied", which fits after a path and a colon.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

// Closes its handle at the end of the scope, on early returns too. INVALID_HANDLE_VALUE, what
// CreateFileW returns on failure, means empty. Do not copy one: both copies would close the same
// handle.
struct handle {
  HANDLE h;
  ~handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

bool write_handle(HANDLE h, const char* data, std::size_t size) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // writes of 1, 1 and 0.5 GiB when each is accepted whole.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    // A write that succeeds with no bytes counts as a failure, or the loop could go round forever.
    if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

std::string known_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK) folder = utf8(path);
  // The path has to be freed whether or not the call succeeded; a null one is ignored.
  CoTaskMemFree(path);
  // Stays empty rather than becoming "\Skylance", a folder at the root of the current drive. The
  // Skylance folder itself is not created here.
  if (folder.empty()) return {};
  return folder + "\\Skylance";
}

}  // namespace

bool read_regular_file(const std::string& path, std::uint64_t limit, std::string& text, std::string& error,
                       bool& too_large, std::uint64_t& size) {
  text.clear();
  too_large = false;
  size = 0;
  const std::wstring name = wide(path);
  // Sharing for writing is needed to read a file that a held_file still has open for writing;
  // without it this open would be refused.
  const handle file{CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    // CreateFileW does not open a folder without a special flag, so the attributes tell a folder
    // from other failures.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    error = folder ? "not a regular file" : last_error();
    return false;
  }
  // Pipes and devices such as the console can be opened by name too; they stop here, before a size
  // is asked for.
  if (GetFileType(file.h) != FILE_TYPE_DISK) {
    error = "not a regular file";
    return false;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.h, &length)) {
    error = last_error();
    return false;
  }
  // The callback returns the bytes read, 0 at the end of the file, or -1 with `error` set.
  return detail::read_to_end(
      static_cast<std::uint64_t>(length.QuadPart), limit,
      [&](char* buffer, std::size_t n) -> long long {
        DWORD got = 0;
        if (ReadFile(file.h, buffer, static_cast<DWORD>(n), &got, nullptr)) return got;
        error = last_error();
        return -1;
      },
      text, too_large, size);
}

std::FILE* open_file(const std::string& path, const char* mode) {
  const std::wstring name = wide(path);
  if (name.empty()) return nullptr;
  // The mode is widened character by character, which suits plain ASCII modes such as "rb".
  return _wfopen(name.c_str(), std::wstring(mode, mode + std::char_traits<char>::length(mode)).c_str());
}

held_file::created held_file::create_new(const std::string& path, std::string& error) {
  // One object holds at most one file: an earlier one is let go even if the new one cannot be
  // made.
  close();
  // Shared for reading (the runner may check it meanwhile) and for deleting
  // (it is removed when the run's replay is complete), never for writing:
  // that is what tells another program that a run holds it.
  const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A file already there is an answer of its own, and `error` is left untouched.
    if (GetLastError() == ERROR_FILE_EXISTS) return created::exists;
    error = path + ": " + last_error();
    return created::failed;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return created::ok;
}

// Needs a file opened by create_new. After a failure, part of the data may already be in the file.
bool held_file::write_all(const char* data, std::size_t size, std::string& error) {
  if (write_handle(reinterpret_cast<HANDLE>(handle_), data, size)) return true;
  error = last_error();
  return false;
}

void held_file::close() {
  if (handle_ >= 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  // -1 marks no file, so closing again does nothing.
  handle_ = -1;
}

bool held_by_another(const std::string& path) {
  // A running program holds it open for writing and lets nobody else write.
  const handle file{CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
  return file.h == INVALID_HANDLE_VALUE;
}

bool write_atomically(const std::string& path, const std::string& text, std::string& error) {
  // A name of this process's own, made new (CREATE_NEW), never shared with
  // another writer.
  std::string temporary;
  std::wstring temporary_name;
  bool ok = false;
  {
    handle file{INVALID_HANDLE_VALUE};
    // Only a name already taken leads to the next number: for "a.txt" in process 1234,
    // "a.txt.tmp-1234-0", then "a.txt.tmp-1234-1". Another error ends the search at once, as a new
    // number would not help.
    for (int n = 0; n < 100 && file.h == INVALID_HANDLE_VALUE; ++n) {
      temporary = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
      temporary_name = wide(temporary);
      file.h = CreateFileW(temporary_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file.h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file.h == INVALID_HANDLE_VALUE) {
      error = temporary + ": " + last_error();
      return false;
    }
    // Flushed before the move, so that the final name does not come to stand for data not yet on
    // the disk.
    ok = write_handle(file.h, text.data(), text.size()) && FlushFileBuffers(file.h);
    if (!ok) error = path + ": " + last_error();
  }
  // The inner scope has closed the file by now; it was opened without sharing, so the move would
  // fail while it was open. Until the move succeeds, the old file at `path` is untouched.
  if (ok && !MoveFileExW(temporary_name.c_str(), wide(path).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = path + ": " + last_error();
    ok = false;
  }
  if (!ok) DeleteFileW(temporary_name.c_str());
  return ok;
}

// A move to another volume fails, since copying is not allowed by the flags.
bool rename_replacing(const std::string& from, const std::string& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool rename_unless_there(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails where `to` is.
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

void remove_file(const std::string& path) { DeleteFileW(wide(path).c_str()); }

const char* no_user_folder() { return "no folder for the user's files (the system names no AppData folder)"; }

std::string state_folder() { return known_folder(FOLDERID_LocalAppData); }

std::string settings_folder() { return known_folder(FOLDERID_RoamingAppData); }

// The Microsoft localtime_s takes the result first and the time second, and returns nonzero for a
// time it cannot convert.
std::optional<std::tm> local_time(std::time_t t) {
  std::tm local{};
  if (localtime_s(&local, &t) != 0) return std::nullopt;
  return local;
}

}  // namespace platform::os
