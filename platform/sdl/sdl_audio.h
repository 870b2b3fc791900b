// SPDX-License-Identifier: MIT
// The speaker of the window build: a square wave through SDL audio.
//
// Tone changes carry their time and are rendered at the right sample, so a
// tone lasts exactly as long as the game waited, even for 5 ms tones and
// audio buffers much longer than that. The device is opened at 48000 Hz,
// mono, signed 16-bit, with buffers of 480 frames (10 ms); the environment
// variable SKYLANCE_AUDIO_FRAMES asks for another buffer size (64 to 4096).
// A tone sounds 12 to 20 ms after it was asked for (one buffer plus
// headroom), never more than a frame (33 ms) for buffers up to 1024 frames
// (platform/common/speaker_timeline).
#pragma once

namespace platform::sdl_audio {

// Opens the audio device, once: false (and a silent speaker, said once on
// the standard error) when there is none; no retrying until close().
// Every other function does nothing while the device is not open.
bool open();
void close();

// The speaker's loudness from now on, 0 to 100 (% of full scale).
void set_volume(int percent);

void tone(int hz);  // the caller has already dropped requests of 18 Hz or less
void off();

// The game's wait of ms milliseconds (a cue's length): the speaker's own
// timeline moves on by exactly that much, so that consecutive tones stand
// back to back in the audio stream.
void waited(int ms);

// The game presented a frame: with the speaker off, the speaker's timeline
// catches up with the real clock if it fell behind, and is drawn back if it
// ran ahead (it never runs ahead of it for long).
void presented();

}  // namespace platform::sdl_audio
