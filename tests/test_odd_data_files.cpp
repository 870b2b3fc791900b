// SPDX-License-Identifier: MIT
// Something other than a regular file in place of a data file: a folder, a
// FIFO, a device, a socket. The program ends at once with one line naming
// the file and status 1, after putting the machine back; a link to a
// regular file is read as the file itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assets/sprite_files.h"
#include "data_fixture.h"
#include "game/flow.h"
#include "platform/headless/headless.h"
#include "platform/replay/replay_file.h"

namespace {

namespace fs = std::filesystem;

enum class odd { folder, fifo, dev_null, dev_zero, socket };

const char* odd_name(odd o) {
  switch (o) {
    case odd::folder:
      return "a folder";
    case odd::fifo:
      return "a FIFO";
    case odd::dev_null:
      return "a link to /dev/null";
    case odd::dev_zero:
      return "a link to /dev/zero";
    case odd::socket:
      return "a socket";
  }
  return "?";
}

bool make_socket(const fs::path& path) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  if (p.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  const bool bound = ::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return bound;
}

bool make_odd(odd o, const fs::path& path) {
  switch (o) {
    case odd::folder:
      return fs::create_directory(path);
    case odd::fifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case odd::dev_null:
      fs::create_symlink("/dev/null", path);
      return true;
    case odd::dev_zero:
      fs::create_symlink("/dev/zero", path);
      return true;
    case odd::socket:
      return make_socket(path);
  }
  return false;
}

// Should the game open a FIFO anyway, its open waits for a writer: this
// one comes as soon as the game waits, and goes at once, so that a game
// that would hang ends (with a wrong message) and the test fails instead.
class fifo_writer {
 public:
  explicit fifo_writer(std::string path)
      : path_(std::move(path)), thread_([this] {
          while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~fifo_writer() {
    done_ = true;
    thread_.join();
  }
  fifo_writer(const fifo_writer&) = delete;
  fifo_writer& operator=(const fifo_writer&) = delete;

 private:
  std::string path_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct run_result {
  int status = -1;
  std::string err;
  bool machine_back = false;
};

run_result run_in(const std::string& dir) {
  run_result r;
  platform::headless::reset();
  platform::headless::set_frame_limit(1);
  {
    fixture::in_folder here(dir);
    testing::internal::CaptureStderr();
    r.status = skylance::run_program();
    r.err = testing::internal::GetCapturedStderr();
  }
  r.machine_back =
      platform::headless::platform_keyboard_handler_installed() && platform::headless::video_mode() == 3;
  platform::headless::reset();
  return r;
}

class OddDataFiles : public testing::Test {
 protected:
  void SetUp() override { data_ = fixture::write_data_folder(); }
  void TearDown() override { fixture::remove_folder(data_); }
  std::string data_;
};

TEST_F(OddDataFiles, AnythingButARegularFileEndsTheProgramAtOnce) {
  for (const std::string& file : replay::data_file_names()) {
    const fs::path path = fs::path(data_) / file;
    const fs::path saved = fs::path(data_) / (file + ".saved");
    fs::rename(path, saved);
    for (const odd o : {odd::folder, odd::fifo, odd::dev_null, odd::dev_zero, odd::socket}) {
      SCOPED_TRACE(file + " is " + odd_name(o));
      ASSERT_TRUE(make_odd(o, path));
      run_result r;
      if (o == odd::fifo) {
        const fifo_writer writer(path.string());
        r = run_in(data_);
      } else {
        r = run_in(data_);
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "skylance: " + file + ": not a regular file\n");
      EXPECT_TRUE(r.machine_back);
      fs::remove(path);
    }
    fs::rename(saved, path);
  }
}

TEST_F(OddDataFiles, ALinkToARegularFileIsReadAsTheFile) {
  for (const std::string& file : {std::string("mugi.pcx"), std::string("king.spr"), std::string("eng.fnt")}) {
    const fs::path path = fs::path(data_) / file;
    fs::rename(path, fs::path(data_) / ("real-" + file));
    fs::create_symlink("real-" + file, path);
  }
  const run_result r = run_in(data_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
