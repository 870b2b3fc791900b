// SPDX-License-Identifier: MIT
// The speaker's output node: an AudioWorklet (skylance-speaker-worklet.js)
// that asks the page for each buffer of samples, or where a browser has
// no AudioWorklet, a ScriptProcessor that does the same.
//
//   SkylanceSpeaker.connect(audio, frames, render) -> Promise of 'AudioWorklet' or 'ScriptProcessor'
//     render(samples): fills a Float32Array of `frames` samples from the module.
'use strict';

(function () {
  async function connect(audio, frames, render) {
    if (audio.audioWorklet && typeof AudioWorkletNode === 'function') {
      try {
        await audio.audioWorklet.addModule('skylance-speaker-worklet.js');
        const node = new AudioWorkletNode(audio, 'skylance-speaker', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1], processorOptions: { frames },
        });
        node.port.onmessage = (event) => {
          const samples = new Float32Array(event.data);
          render(samples);
          node.port.postMessage(samples, [samples.buffer]);
        };
        node.connect(audio.destination);
        return 'AudioWorklet';
      } catch (e) {
        console.warn('skylance: no AudioWorklet, the older ScriptProcessor plays:', e.message);
      }
    }
    const node = audio.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = (event) => render(event.outputBuffer.getChannelData(0));
    node.connect(audio.destination);
    return 'ScriptProcessor';
  }

  window.SkylanceSpeaker = { connect };
})();
