// SPDX-License-Identifier: MIT
// The page while it loads, and the words for what can stop it: a progress
// display (bytes so far of every file of the first load), the module and
// the data package fetched and checked before the game's scripts run, and
// a plain message for a page opened from disk, a browser without
// WebAssembly, a file of the game missing, cut short or damaged, or the
// network gone.
//
//   SkylanceLoading.cannotStart(): the message for a page that cannot run
//     here at all (opened from disk, no WebAssembly), or null;
//   SkylanceLoading.failure(what, file): the message for a failure of the
//     runtime or of a file of the page (`what` the runtime's own text);
//   SkylanceLoading.stop(text): the page stops with that message (the
//     first one stands); onStop(show) hands it to the page's own display;
//   SkylanceLoading.quote(value): a value from the address for a message,
//     cut to a short quote with its length;
//   SkylanceLoading.start(): the module and the data are fetched, then the
//     data package's loader and the module's script run;
//   SkylanceLoading.moduleHooks(): instantiateWasm and getPreloadedPackage
//     for Module, which take what start() fetched;
//   SkylanceLoading.done(): the game is running, the display goes.
'use strict';

(function () {
  const kShown = 24;  // characters of a quoted value, as the module's messages quote
  const kModule = 'skylance.wasm';
  const kData = 'skylance.data';
  const kScripts = ['skylance-data.js', 'skylance.js'];  // run in this order once the data is here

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
    const named = file || (/skylance\.data|data file/i.test(text) ? kData
      : /wasm|WebAssembly|CompileError|LinkError/i.test(text) ? kModule : null);
    if (named) {
      return `A file of the game, ${named}, could not be loaded, or is damaged. Start again; if this ` +
             'stays, the files on the web server are incomplete or from different builds: put the ' +
             'whole folder there again.';
    }
    return `Skylance stopped: ${text.slice(0, 200)}. Start again.`;
  }

  // ---- stopping: the first message stands -------------------------------------
  let stopped = null;
  let showStop = null;  // the page's own display (skylance-page.js), once it is there
  function stop(text) {
    if (stopped !== null) return;
    stopped = text;
    if (showStop !== null) {
      showStop(text);
      return;
    }
    // The page's script is not there (it may be the file at fault): the
    // message box of the page, filled here.
    done();
    const hint = document.getElementById('sound-hint');
    if (hint) hint.hidden = true;
    const box = document.getElementById('message');
    if (!box) return;
    document.getElementById('message-text').textContent = text;
    box.classList.add('error');
    box.hidden = false;
    document.getElementById('again').focus();
  }
  function onStop(show) {
    showStop = show;
    if (stopped !== null) show(stopped);
  }
  document.addEventListener('click', (e) => {
    if (e.target instanceof Element && e.target.id === 'again') window.location.reload();
  });

  // A file of the page that does not load (a script or the style sheet), or a
  // script that cannot be read through (cut short, damaged): named. Errors
  // of a script that ran are the page's to say.
  const nameOf = (url) => {
    try {
      return new URL(url, window.location.href).pathname.split('/').pop() || 'index.html';
    } catch (e) {
      return String(url);
    }
  };
  window.addEventListener('error', (e) => {
    const t = e.target;
    if (t instanceof HTMLScriptElement || (t instanceof HTMLLinkElement && t.rel === 'stylesheet')) {
      stop(failure('', nameOf(t.src || t.href)));
    } else if (e instanceof ErrorEvent && e.error instanceof SyntaxError && e.filename) {
      stop(failure(e.message, nameOf(e.filename)));
    }
  }, true);

  // ---- the progress display: bytes so far of every file of the first load,
  // against the sum of their sizes that the build writes into the page
  // (data-bytes of #loading). The module and the data are counted as they
  // come; the page, its style and its scripts as each is in.
  const counted = new Map();  // file -> bytes so far
  let box = null;
  let finished = false;
  function loadedSoFar() {
    let n = 0;
    for (const bytes of counted.values()) n += bytes;
    return n;
  }
  function show() {
    if (finished) return;
    if (box === null) box = document.getElementById('loading');  // in the page from its first paint
    if (!box) return;
    const total = Number(box.dataset.bytes) || 0;
    const loaded = Math.min(loadedSoFar(), total || Infinity);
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
  function countEntry(entry) {
    const name = nameOf(entry.name);
    if (name === kModule || name === kData) return;  // counted as they come
    const first = entry.entryType === 'navigation' || kScripts.includes(name) ||
      [...document.querySelectorAll('script[src], link[rel="stylesheet"]')].some((e) => nameOf(e.src || e.href) === name);
    if (!first || !entry.decodedBodySize) return;
    counted.set(entry.entryType === 'navigation' ? 'index.html' : name, entry.decodedBodySize);
    show();
  }
  try {
    new PerformanceObserver((list) => list.getEntries().forEach(countEntry)).observe({ type: 'resource', buffered: true });
  } catch (e) {
    // No resource timing: the module and the data alone are counted.
  }
  const countPage = () => performance.getEntriesByType('navigation').forEach(countEntry);

  // A file fetched here, its bytes counted as they come.
  async function fetchCounted(name) {
    const response = await fetch(name, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`the site answered ${response.status}`);
    if (!response.body || !response.body.getReader) {
      const bytes = new Uint8Array(await response.arrayBuffer());
      counted.set(name, bytes.length);
      show();
      return bytes;
    }
    const reader = response.body.getReader();
    let bytes = new Uint8Array(Number(response.headers.get('Content-Length')) || 65536);
    let at = 0;
    for (;;) {
      const { done: end, value } = await reader.read();
      if (end) break;
      if (at + value.length > bytes.length) {  // longer than it said (or said nothing)
        const more = new Uint8Array(Math.max(bytes.length * 2, at + value.length));
        more.set(bytes.subarray(0, at));
        bytes = more;
      }
      bytes.set(value, at);
      at += value.length;
      counted.set(name, at);
      show();
    }
    return bytes.slice(0, at);
  }

  let wasm = null;       // the module's bytes, coming
  let data = null;       // the data package's bytes, once they are here
  let dataAsked = false; // the package's loader took them (it names their size)
  let dataSize = -1;     // the size the package's loader expects
  const failed = (file) => (e) => {
    stop(failure(String(e && e.message ? e.message : e), file));
    throw e;
  };

  // Runs the data package's loader, then the module's script, one after
  // the other, once the page has loaded and the data is here and whole.
  function runScripts() {
    const next = (i) => {
      if (stopped !== null || i === kScripts.length) return;
      const script = document.createElement('script');
      script.src = kScripts[i];
      script.addEventListener('load', () => {
        if (i === 0 && stopped === null) {
          if (!dataAsked) {  // it ran, but not through (damaged: no error said so)
            stop(failure('', kScripts[0]));
          } else if (dataSize !== data.length) {  // cut short, or longer than its loader says
            stop(failure('', kData));
          }
        }
        next(i + 1);
      });
      document.body.appendChild(script);
    };
    next(0);
  }

  function start() {
    countPage();
    show();
    wasm = fetchCounted(kModule).catch(failed(kModule));
    wasm.catch(() => {});  // said once, by stop()
    const page = document.readyState === 'complete' ? Promise.resolve()
      : new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));
    const dataHere = fetchCounted(kData).then((bytes) => {
      data = bytes;
    }, failed(kData));
    Promise.all([dataHere, page]).then(() => {
      countPage();
      runScripts();
    }, () => {});
  }

  // The module from the bytes fetched by start(), compiled here.
  function instantiateWasm(imports, receive) {
    wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
      .then((result) => receive(result.instance, result.module), failed(kModule))
      .catch(() => {});
    return {};  // the exports come later, through receive
  }

  // The data package's loader asks for its bytes, naming their size.
  function getPreloadedPackage(name, size) {
    dataAsked = true;
    dataSize = size;
    return data.buffer;
  }

  // A style sheet that did not load has failed before this script runs
  // (the page's scripts wait for its style sheets): it has no rules.
  for (const link of document.querySelectorAll('link[rel="stylesheet"]')) {
    let rules = 0;
    try {
      rules = link.sheet ? link.sheet.cssRules.length : 0;
    } catch (e) {
      rules = 0;
    }
    if (rules === 0) stop(failure('', nameOf(link.href)));
  }

  window.SkylanceLoading = {
    cannotStart, failure, quote, done, stop, onStop, start,
    moduleHooks: () => ({ instantiateWasm, getPreloadedPackage }),
  };
})();
