#include "platform/replay/replay_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/say.h"
#include "platform/replay/kept_replays.h"

namespace replay {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPartSuffix = ".part";

// The file a run is written to as it goes, renamed when it ends.
std::string part_path(const recording& rec) { return rec.folder + "/" + rec.name + kPartSuffix; }

void give_up(recording& rec, const std::string& why) {
  if (!rec.failed) skylance::say("not recording this run: %s", why.c_str());
  rec.failed = true;
  if (rec.fd >= 0) ::close(rec.fd);
  rec.fd = -1;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes `text` to `path` through a temporary file and one rename, so that
// the file is either whole or absent.
bool write_atomically(const fs::path& path, const std::string& text, std::string& why) {
  const fs::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = write_all(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    why = path.string() + ": " + std::strerror(ok ? errno : saved);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Parts that no running program holds were left by a crash: each becomes a
// replay as it stands (cut short, without scores).
void complete_crashed_parts(const std::string& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    const std::string path = entry.path().string();
    if (!path.ends_with(std::string(".replay") + kPartSuffix) || !entry.is_regular_file(ec)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::rename(path.c_str(), path.substr(0, path.size() - std::strlen(kPartSuffix)).c_str());
    }
    ::close(fd);
  }
}

// The header line of a run being recorded: no scores yet.
std::string unscored_line(const header& head) {
  header unscored = head;
  unscored.scores.reset();
  return header_line(unscored);
}

// The whole replay: the header with the scores, the bytes, the end line.
std::string whole_text(const recording& rec, const std::vector<std::uint32_t>& scores, const run_end& end) {
  std::string head = rec.head;
  head.pop_back();  // the newline
  head += " scores";
  for (std::uint32_t s : scores) head.append(" ").append(std::to_string(s));
  return head + "\n" + rec.body + end_line(end);
}

std::string stamp(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// The finished replay into the folder: NAME.replay in one rename, the part
// removed, the folder trimmed.
void complete_in_folder(recording& rec, const std::string& whole) {
  const fs::path final_path = fs::path(rec.folder) / rec.name;
  std::string why;
  if (!write_atomically(final_path, whole, why)) {
    presented(rec);  // the part, complete but for its scores, stays
    return give_up(rec, why);
  }
  ::unlink(part_path(rec).c_str());
  ::close(rec.fd);
  rec.fd = -1;
  if (!trim_replays(rec.folder, why)) give_up(rec, why);
}

}  // namespace

std::string default_folder() {
  // Only an absolute XDG_STATE_HOME counts: a relative one is ignored, as
  // desktops do.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    return std::string(state) + "/skylance/replays";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return std::string(home) + "/.local/state/skylance/replays";
  }
  return {};
}

void start(recording& rec, const std::string& folder, const header& head, std::time_t now) {
  rec = recording{};
  rec.folder = folder;
  rec.complete = complete_in_folder;
  rec.head = unscored_line(head);
  if (folder.empty()) return give_up(rec, "no home folder to keep replays in");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return give_up(rec, "cannot make the folder " + folder);
  complete_crashed_parts(folder);
  const std::string base = stamp(now);
  for (int n = 1; n < 1000 && rec.fd < 0; ++n) {
    rec.name = base;
    if (n > 1) rec.name.append("-").append(std::to_string(n));
    rec.name += ".replay";
    const fs::path final_path = fs::path(folder) / rec.name;
    if (fs::exists(final_path, ec)) continue;
    const std::string part = final_path.string() + kPartSuffix;
    rec.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (rec.fd < 0 && errno != EEXIST) return give_up(rec, part + ": " + std::strerror(errno));
  }
  if (rec.fd < 0) return give_up(rec, "no free name for a replay in " + folder);
  ::flock(rec.fd, LOCK_EX | LOCK_NB);  // a run that holds its part is not a crashed one
  if (!write_all(rec.fd, rec.head.data(), rec.head.size())) {
    give_up(rec, part_path(rec) + ": " + std::strerror(errno));
  }
}

void start_in_memory(recording& rec, const header& head, std::size_t limit) {
  rec = recording{};
  rec.in_memory = true;
  rec.memory_limit = limit;
  rec.head = unscored_line(head);
}

void add_byte(recording& rec, const KeyEvent& event) {
  if (rec.finished || rec.cut) return;
  const std::string line = event_line(event);
  if (rec.in_memory && rec.body.size() + line.size() > rec.memory_limit) {
    rec.cut = true;
    return;
  }
  rec.body += line;
}

void presented(recording& rec) {
  if (rec.failed || rec.fd < 0 || rec.written == rec.body.size()) return;
  if (!write_all(rec.fd, rec.body.data() + rec.written, rec.body.size() - rec.written)) {
    return give_up(rec, part_path(rec) + ": " + std::strerror(errno));
  }
  rec.written = rec.body.size();
}

void discard(recording& rec) {
  if (rec.finished) return;
  rec.finished = true;
  if (rec.fd < 0) return;
  ::unlink(part_path(rec).c_str());
  ::close(rec.fd);
  rec.fd = -1;
}

void finish(recording& rec, const std::vector<std::uint32_t>& scores, const run_end& end) {
  if (rec.finished) return;
  rec.finished = true;
  if (rec.in_memory) {
    if (!rec.cut) rec.whole = whole_text(rec, scores, end);
    return;
  }
  if (rec.failed || rec.fd < 0 || !rec.complete) return;
  rec.complete(rec, whole_text(rec, scores, end));
}

std::string text(const recording& rec) {
  if (!rec.whole.empty()) return rec.whole;
  return rec.head + rec.body;
}

}  // namespace replay
