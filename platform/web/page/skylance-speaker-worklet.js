// SPDX-License-Identifier: MIT
// The speaker's samples on the audio thread: a queue of buffers that the
// page renders from the module (on its own thread, where the game is) and
// sends here; the processor asks for the next one while it still holds
// two, and plays silence only if none has come (the page busy or hidden).
'use strict';

class SkylanceSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.frames = options.processorOptions.frames;
    this.queue = [];  // Float32Arrays, the first played from `at`
    this.at = 0;
    this.held = 0;    // samples queued
    this.asked = 0;   // buffers asked for and not yet come
    this.port.onmessage = (event) => {
      this.asked = Math.max(0, this.asked - 1);
      this.queue.push(event.data);
      this.held += event.data.length;
    };
    this.ask();
  }

  ask() {
    while (this.held + this.asked * this.frames < 2 * this.frames) {
      ++this.asked;
      this.port.postMessage(this.frames);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length > 0) {
      const b = this.queue[0];
      const n = Math.min(out.length - i, b.length - this.at);
      out.set(b.subarray(this.at, this.at + n), i);
      i += n;
      this.at += n;
      this.held -= n;
      if (this.at === b.length) {
        this.queue.shift();
        this.at = 0;
      }
    }
    out.fill(0, i);
    this.ask();
    return true;
  }
}

registerProcessor('skylance-speaker', SkylanceSpeaker);
