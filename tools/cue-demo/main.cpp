// SPDX-License-Identifier: MIT
// cue-demo: sounds a known row of the game's speaker cues through the window
// platform, exactly as the game's make_sound does (tone, wait, off),
// with a few presented frames between the cues, and writes the list of
// tones it asked for, for analyze-tones to check a recording against.
//
//   cue-demo [--expected FILE] [--frames N]
//
// Record it headless with
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=cues.raw cue-demo --expected cues.txt
//   analyze-tones cues.raw --expect cues.txt
//
// The list holds one line per tone: "start_ms hz length_ms run", the start
// being when the tone was asked for, in milliseconds after the display (and
// with it the speaker's audio stream) was opened; tones of one run follow
// each other with nothing between.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/say.h"
#include "platform/platform.h"

namespace {

struct Asked {
  double start_ms;
  int hz;
  int length_ms;
  int run;
};

std::chrono::steady_clock::time_point g_opened;
std::vector<Asked> g_asked;
int g_run = 0;

double since_open_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_opened).count();
}

// The game's own make_sound, with the sound switched on.
void make_sound(int a, int b) {
  g_asked.push_back({since_open_ms(), a, b, g_run});
  platform::speaker_tone(a);
  platform::wait_ms(b);
  platform::speaker_off();
}

// One cue: one tone or a rising run of them, nothing in between.
void cue(const std::vector<std::pair<int, int>>& tones) {
  ++g_run;
  for (const auto& [hz, ms] : tones) make_sound(hz, ms);
}

void frames(int n) {
  for (int i = 0; i < n; ++i) {
    platform::screen_buffer()[(i * 7) % platform::kScreenBytes] ^= 1;
    platform::present();
  }
}

}  // namespace

int main(int argc, char** argv) {
  skylance::set_program_name("cue-demo");
  const char* expected_path = nullptr;
  int between = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--expected") == 0 && i + 1 < argc) {
      expected_path = argv[++i];
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      between = std::atoi(argv[++i]);
      if (between < 1 || between > 100) between = 3;
    } else {
      std::fprintf(stderr, "usage: cue-demo [--expected FILE] [--frames N]\n");
      return 2;
    }
  }

  platform::set_video_mode(0x13);
  g_opened = std::chrono::steady_clock::now();
  if (platform::quit_requested()) {
    skylance::say("the display could not be opened");
    return 1;
  }
  frames(between);
  cue({{400, 20}});  // shot, weapon level 1
  frames(between);
  cue({{400, 5}, {500, 5}, {600, 5}});  // shot, weapon level 2
  frames(between);
  cue({{200, 10}});  // shot, weapon level 3
  frames(between);
  cue({{400, 5}, {500, 5}, {600, 5}, {700, 5}, {800, 5}});  // shot, weapon level 4
  frames(between);
  cue({{1000, 30}});  // a shot hits
  frames(between);
  std::vector<std::pair<int, int>> rare;
  for (int f = 100; f <= 1000; f += 100) rare.push_back({f, 5});
  cue(rare);  // the boss's rare shot
  frames(between);
  cue({{150, 5}, {250, 5}, {350, 5}});  // the boss's common shot
  frames(between + 3);                  // the last tone reaches the stream before it closes
  const double duration_ms = since_open_ms();
  platform::set_video_mode(0x03);

  FILE* out = stdout;
  if (expected_path) {
    out = std::fopen(expected_path, "w");
    if (!out) {
      skylance::say("%s: cannot be written", expected_path);
      return 1;
    }
  }
  std::fprintf(out, "# start_ms hz length_ms run\n");
  for (const Asked& a : g_asked) std::fprintf(out, "%.2f %d %d %d\n", a.start_ms, a.hz, a.length_ms, a.run);
  // How long the audio stream ran by this program's clock, for audio clocks
  // that go at a slightly different pace.
  std::fprintf(out, "duration %.2f\n", duration_ms);
  if (out != stdout) std::fclose(out);
  return 0;
}
