// SPDX-License-Identifier: MIT
// The page's runs kept in the browser's storage (IndexedDB), as the window
// build keeps them in its replays folder: the last 100 runs and every run
// that beat all before it (the module applies that rule,
// platform/replay/kept_replays.h). The module hands each run over when one
// of its games ends and when the program ends (platform/web/best_runs.h);
// the store is read before the game starts, so that the best is on the
// title screen at once. "Best runs" lists the ten best played with the
// page's data files, to watch, download or delete.
'use strict';

(function () {
  const kDatabase = 'skylance';
  const kStore = 'runs';
  const kListed = 10;

  let database = null;     // the open database, or null where the browser keeps none
  let runs = [];           // every kept run: { id, name, data, best, presentations, complete, text }
  let digestHere = null;   // the data digest of the page's data files, once the module names it
  let frameRate = null;    // the game's presentations a second, named by the module with the digest
  let failure = null;      // why the runs cannot be kept, said once in the list
  const runId = Date.now();  // this run's key: its start, in ms
  let writes = Promise.resolve();  // the store's changes, one after another

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function open() {
    return new Promise((resolve, reject) => {
      const r = indexedDB.open(kDatabase, 1);
      r.onupgradeneeded = () => r.result.createObjectStore(kStore, { keyPath: 'id' });
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
      r.onblocked = () => reject(new Error('the storage is held by another page of the game'));
    });
  }

  function store(mode) {
    return database.transaction(kStore, mode).objectStore(kStore);
  }

  async function readAll() {
    runs = database ? await request(store('readonly').getAll()) : [];
    runs.sort((a, b) => a.id - b.id);
  }

  // Loads the store before the module runs (its run dependency).
  async function load() {
    try {
      database = await open();
      await readAll();
    } catch (e) {
      database = null;
      failure = `Runs cannot be kept in this browser: ${e && e.message ? e.message : e}`;
    }
    render();
  }

  // The rule of the kept replays, by the module: oldest first.
  function prune() {
    const n = runs.length;
    if (n === 0 || !window.Module || !Module._web_runs_to_remove) return [];
    const at = Module._malloc(n * 4);
    try {
      for (let i = 0; i < n; ++i) Module.HEAPU32[(at >> 2) + i] = runs[i].best >>> 0;
      const flags = Module._web_runs_to_remove(at, n);
      return runs.filter((run, i) => Module.HEAPU8[flags + i] === 1);
    } finally {
      Module._free(at);
    }
  }

  function nameOf(id) {
    const d = new Date(id);
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  // This run as it stands (the module calls it): kept, then the rule applied.
  function keep(text, data, best, presentations, complete) {
    if (!database) return;
    const run = { id: runId, name: nameOf(runId), data, best, presentations, complete, text };
    writes = writes.then(async () => {
      await request(store('readwrite').put(run));
      await readAll();
      for (const old of prune()) await request(store('readwrite').delete(old.id));
      await readAll();
      render();
    }).catch((e) => {
      failure = `The run could not be kept: ${e && e.message ? e.message : e}`;
      render();
    });
  }

  function best() {
    return runs.filter((r) => r.data === digestHere && r.best > 0)
      .sort((a, b) => b.best - a.best || a.id - b.id).slice(0, kListed);
  }

  // The module asks for the best before the game starts, naming its data and its frame rate.
  function keptBest(digest, presentationsPerSecond) {
    digestHere = digest;
    frameRate = presentationsPerSecond;
    render();
    const list = best();
    return list.length > 0 ? list[0].best : 0;
  }

  async function remove(id) {
    writes = writes.then(async () => {
      await request(store('readwrite').delete(id));
      await readAll();
      const list = best();
      if (window.Module && Module._web_set_kept_best) Module._web_set_kept_best(list.length > 0 ? list[0].best : 0);
      render();
    });
    return writes;
  }

  function lengthOf(run) {
    const s = Math.floor(run.presentations / frameRate);
    const two = (n) => String(n).padStart(2, '0');
    const time = s >= 3600 ? `${Math.floor(s / 3600)}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`
                           : `${Math.floor(s / 60)}:${two(s % 60)}`;
    return run.complete ? time : `${time}, cut short`;
  }

  function dateOf(run) {
    const d = new Date(run.id);
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
  }

  // ---- the list in the page (texts as text, never as markup) ----------------------
  const panel = document.getElementById('best-runs');
  const list = document.getElementById('best-runs-list');
  const toggle = document.getElementById('best-runs-button');
  let shownUrl = null;

  function button(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', (e) => {
      action(e);
      b.blur();  // Space and Enter stay the game's
    });
    return b;
  }

  function render() {
    if (!list) return;
    list.replaceChildren();
    const rows = best();
    if (failure !== null || rows.length === 0) {
      const li = document.createElement('li');
      li.className = 'none';
      li.textContent = failure !== null ? failure : 'No runs with a score yet.';
      list.append(li);
      if (failure === null || rows.length === 0) return;
    }
    rows.forEach((run, i) => {
      const li = document.createElement('li');
      li.dataset.id = String(run.id);
      const text = document.createElement('span');
      text.className = 'run';
      text.textContent = `${i + 1}.  ${run.best}  ${dateOf(run)}  ${lengthOf(run)}`;
      li.append(text,
        button('Watch', () => {
          window.SkylancePage.watchReplay(new File([run.text], `${run.name}.replay`, { type: 'text/plain' }));
        }),
        button('Download', () => {
          if (shownUrl !== null) URL.revokeObjectURL(shownUrl);
          shownUrl = URL.createObjectURL(new Blob([run.text], { type: 'text/plain' }));
          const a = document.createElement('a');
          a.href = shownUrl;
          a.download = `skylance-${run.name}.replay`;
          document.body.append(a);
          a.click();
          a.remove();
        }),
        button('Delete', () => remove(run.id)));
      list.append(li);
    });
  }

  // The list opens and closes with its button; Escape closes it too, and a
  // game that starts. Pressed with the mouse, the button gives up the focus
  // (Space and Enter stay the game's); pressed with Enter or Space it keeps
  // it, so that the same key closes the list again.
  function setOpen(open) {
    if (!panel || !toggle) return;
    panel.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
  }
  let closedByEscape = false;  // its release is the list's too
  if (toggle && panel) {
    toggle.setAttribute('aria-expanded', 'false');
    toggle.addEventListener('click', (e) => {
      setOpen(panel.hidden);
      if (e.detail !== 0) toggle.blur();  // a click of the mouse (0: a key pressed it)
    });
    window.addEventListener('keydown', (e) => {
      if (e.code !== 'Escape' || panel.hidden) return;
      e.preventDefault();
      e.stopImmediatePropagation();  // the list's Escape, not the game's
      closedByEscape = true;
      setOpen(false);
    }, true);
    window.addEventListener('keyup', (e) => {
      if (e.code === 'Escape' && closedByEscape) {
        closedByEscape = false;
        e.stopImmediatePropagation();
      }
    }, true);
  }

  const loaded = 'indexedDB' in window ? load() : Promise.resolve().then(() => {
    failure = 'Runs cannot be kept in this browser: it has no IndexedDB.';
    render();
  });

  window.SkylanceBestRuns = {
    loaded,  // the module waits for it
    keptBest,
    keep,
    close: () => setOpen(false),
    // For tests: the kept runs as the store holds them, the list as shown.
    async stored() {
      await writes;
      if (!database) return [];
      const all = await request(store('readonly').getAll());
      return all.map((r) => ({ id: r.id, best: r.best, data: r.data, complete: r.complete, length: r.text.length }));
    },
    listed: () => best().map((r) => ({ id: r.id, best: r.best })),
    remove,
    settled: () => writes,
  };
})();
