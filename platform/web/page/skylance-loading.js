// SPDX-License-Identifier: MIT
// The page while it loads, and the words for what can stop it: a progress
// display (bytes so far of the module and the data package), and a plain
// message for a page opened from disk, a browser without WebAssembly, a
// file of the game missing or damaged, or the network gone.
//
//   SkylanceLoading.cannotStart(): the message for a page that cannot run
//     here at all (opened from disk, no WebAssembly), or null;
//   SkylanceLoading.failure(what, file): the message for a failure of the
//     runtime or of a file of the page (`what` the runtime's own text);
//   SkylanceLoading.quote(value): a value from the address for a message,
//     cut to a short quote with its length;
//   SkylanceLoading.moduleHooks(): setStatus and instantiateWasm for Module,
//     which report the bytes loaded;
//   SkylanceLoading.done(): the game is running, the display goes.
'use strict';

(function () {
  const kShown = 24;  // characters of a quoted value, as the module's messages quote

  function quote(value) {
    const text = String(value);
    let out = '';
    for (const ch of text.slice(0, kShown)) {
      const c = ch.charCodeAt(0);
      out += c >= 0x20 && c < 0x7f ? ch : '\\x' + c.toString(16).padStart(2, '0');
    }
    return text.length > kShown ? `'${out}...' (${text.length} characters)` : `'${out}'`;
  }

  function cannotStart() {
    if (window.location.protocol === 'file:') {
      return 'Skylance needs a web server: it cannot run from a file opened on disk. ' +
             'Run ./play web, or put the folder on any web host, and open its address.';
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      return 'This browser cannot run Skylance: it has no WebAssembly (or it is switched off). ' +
             'Switch it on, or open the page in a current browser.';
    }
    return null;
  }

  function failure(what, file) {
    const text = String(what || '');
    if (!navigator.onLine) {
      return 'The network went away while Skylance was loading. Check the connection, then start again.';
    }
    const named = file || (/skylance\.data|data file/i.test(text) ? 'skylance.data'
      : /wasm|WebAssembly|CompileError|LinkError/i.test(text) ? 'skylance.wasm' : null);
    if (named) {
      return `A file of the game, ${named}, could not be loaded, or is damaged. Start again; if this ` +
             'stays, the files on the web server are incomplete or from different builds: put the ' +
             'whole folder there again.';
    }
    return `Skylance stopped: ${text.slice(0, 200)}. Start again.`;
  }

  // ---- the progress display ----------------------------------------------
  const parts = { module: [0, 0], data: [0, 0] };  // [bytes so far, total] (0: not known yet)
  let box = null;
  let finished = false;
  function show() {
    if (finished) return;
    if (box === null) box = document.getElementById('loading');  // in the page from its first paint
    const loaded = parts.module[0] + parts.data[0];
    const total = parts.module[1] && parts.data[1] ? parts.module[1] + parts.data[1] : 0;
    const kib = (n) => `${Math.round(n / 1024)} KiB`;
    box.querySelector('.loading-text').textContent =
      total ? `Loading: ${kib(loaded)} of ${kib(total)}` : `Loading: ${kib(loaded)}`;
    box.querySelector('.loading-bar div').style.width = total ? `${Math.min(100, (100 * loaded) / total)}%` : '0%';
  }
  function done() {
    finished = true;
    const shown = document.getElementById('loading');
    if (shown) shown.hidden = true;
  }

  // The data package's loader reports "Downloading data... (loaded/total)".
  function setStatus(text) {
    const m = /\((\d+)\/(\d+)\)/.exec(String(text));
    if (m) {
      parts.data = [Number(m[1]), Number(m[2])];
      show();
    }
  }

  // The module fetched here, counting its bytes, then compiled.
  function instantiateWasm(imports, receive) {
    const fail = (e) => {
      window.dispatchEvent(new CustomEvent('skylance-load-failed', { detail: { file: 'skylance.wasm', what: String(e) } }));
    };
    fetch('skylance.wasm', { credentials: 'same-origin' }).then(async (response) => {
      if (!response.ok) throw new Error(`the site answered ${response.status}`);
      const total = Number(response.headers.get('Content-Length')) || 0;
      parts.module[1] = total;
      let bytes;
      if (response.body && response.body.getReader && total > 0) {
        const reader = response.body.getReader();
        bytes = new Uint8Array(total);
        let at = 0;
        for (;;) {
          const { done: end, value } = await reader.read();
          if (end) break;
          if (at + value.length > bytes.length) {  // longer than it said
            const more = new Uint8Array(Math.max(bytes.length * 2, at + value.length));
            more.set(bytes.subarray(0, at));
            bytes = more;
          }
          bytes.set(value, at);
          at += value.length;
          parts.module[0] = at;
          show();
        }
        bytes = bytes.subarray(0, at);
      } else {
        bytes = new Uint8Array(await response.arrayBuffer());
        parts.module = [bytes.length, bytes.length];
        show();
      }
      const result = await WebAssembly.instantiate(bytes, imports);
      receive(result.instance, result.module);
    }).catch(fail);
    return {};  // the exports come later, through receive
  }

  window.SkylanceLoading = {
    cannotStart, failure, quote, done,
    moduleHooks: () => ({ setStatus, instantiateWasm }),
    start: show,
  };
})();
