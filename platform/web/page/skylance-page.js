// SPDX-License-Identifier: MIT
// The page around the game: the canvas, the keyboard, the gamepads, the
// sound, fullscreen, the message at the end, and the settings and figures
// of a test run (window.skylance).
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const soundHint = document.getElementById('sound-hint');
  const messageBox = document.getElementById('message');
  const messageText = document.getElementById('message-text');

  // Settings: the address (?seed=1&keys=...&fast=1&hold=N&record=1&replay=...),
  // or a test's window.skylanceSettings made before the page loads.
  const loading = window.SkylanceLoading;  // skylance-loading.js
  let params = new URLSearchParams(window.location.search);
  const given = Object.assign({}, window.skylanceSettings || {});
  function option(name) {
    if (Object.prototype.hasOwnProperty.call(given, name)) return given[name];
    return params.has(name) ? params.get(name) : null;
  }

  const kReplayKey = 'skylance-replay';
  // A replay chosen or dropped plays from whatever address the page has:
  // that address's settings (a seed, keys, another replay...) are left
  // aside for its run, and the page says so; the next start has them again.
  let leftAside = [];
  try {
    const kept = sessionStorage.getItem(kReplayKey);
    if (kept !== null) {
      sessionStorage.removeItem(kReplayKey);
      const r = JSON.parse(kept);
      leftAside = [...params.keys()];
      params = new URLSearchParams();
      delete given.seed;
      delete given.keys;
      given.replay = String(r.text);
      given.replayName = String(r.name);
    }
  } catch (e) {
    // No session storage (or a damaged entry): nothing was kept.
  }

  // The picture through WebGL (skylance-gl.js), or the 2D canvas where
  // there is none (or with the setting gl=0).
  const gpu = option('gl') === '0' || !window.SkylanceGL ? null : window.SkylanceGL.create(canvas);
  const context = gpu === null ? canvas.getContext('2d', { alpha: false }) : null;
  let pictureSize = [320, 200];  // what the module hands over
  let narrowCanvas = null;  // the 2D path's picture at the frame's width, before it is widened
  let narrowContext = null;

  // ---- replays: one chosen in the page or dropped on it is kept for the
  // page's next load (the game starts afresh to play it); one in the
  // address is its text or the address of a file of this site.
  const kMaxReplayBytes = 16 * 1024 * 1024;
  let replayFailure = null;  // why a replay given cannot be had: no game starts
  let replayFetch = null;    // a replay being fetched: the game waits for it
  if (!Object.prototype.hasOwnProperty.call(given, 'replay') && params.has('replay')) {
    const value = params.get('replay');
    if (!value.startsWith('#')) {  // not the text itself: an address
      let url = null;
      try {
        url = new URL(value, window.location.href);
      } catch (e) {
        url = null;
      }
      if (url === null || url.origin !== window.location.origin) {
        replayFailure = `The replay address ${loading.quote(value)} is not a file of this site: only those are fetched.`;
      } else {
        given.replayName = url.pathname.split('/').pop() || value;
        replayFetch = fetch(url.href, { mode: 'same-origin', credentials: 'same-origin' }).then(async (response) => {
          if (!response.ok) throw new Error(`the site answered ${response.status}`);
          const text = await response.text();
          if (text.length > kMaxReplayBytes) throw new Error('larger than any replay');
          given.replay = text;
        }).catch((e) => {
          replayFailure = `The replay ${given.replayName} could not be fetched: ${e.message}.`;
        });
      }
    }
  }
  function watchReplay(file) {
    if (!file) return;
    if (file.size > kMaxReplayBytes) {
      message(`The replay ${file.name} is larger than any replay (${file.size} bytes).`, 2);
      return;
    }
    file.text().then((text) => {
      try {
        sessionStorage.setItem(kReplayKey, JSON.stringify({ name: file.name, text }));
      } catch (e) {
        message(`The replay ${file.name} could not be kept for the page: ${e.message}`, 2);
        return;
      }
      window.location.reload();
    }, (e) => message(`The replay ${file.name} could not be read: ${e.message}`, 2));
  }

  // ---- the canvas in real device pixels ------------------------------------
  let deviceWidth = Math.max(1, Math.round(canvas.clientWidth * window.devicePixelRatio));
  let deviceHeight = Math.max(1, Math.round(canvas.clientHeight * window.devicePixelRatio));
  let observer = null;
  try {
    observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const ratio = window.devicePixelRatio;
      deviceWidth = Math.round(entry.contentRect.width * ratio);
      deviceHeight = Math.round(entry.contentRect.height * ratio);
      // The exact device pixels where the browser knows them (a CSS size
      // times the ratio can be a pixel off); an emulated ratio is not
      // always told to the observer, so only a near answer counts.
      const exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (exact && Math.abs(exact.inlineSize - deviceWidth) <= 1 && Math.abs(exact.blockSize - deviceHeight) <= 1) {
        deviceWidth = exact.inlineSize;
        deviceHeight = exact.blockSize;
      }
    });
    observer.observe(canvas, { box: 'device-pixel-content-box' });
    // A new pixel ratio (the window moved to another screen, the page
    // zoomed) does not always reach the observer: ask it afresh.
    const watchRatio = () => {
      matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
        observer.unobserve(canvas);
        observer.observe(canvas, { box: 'device-pixel-content-box' });
        watchRatio();
      }, { once: true });
    };
    watchRatio();
  } catch (e) {
    window.addEventListener('resize', () => {
      deviceWidth = Math.round(canvas.clientWidth * window.devicePixelRatio);
      deviceHeight = Math.round(canvas.clientHeight * window.devicePixelRatio);
    });
  }
  function applySize() {
    if (canvas.width !== deviceWidth || canvas.height !== deviceHeight) {
      canvas.width = deviceWidth;  // clears it: black, as the bars are
      canvas.height = deviceHeight;
    }
  }

  let ready = false;  // the module is loaded and may be called

  // ---- figures for tests -----------------------------------------------------
  const shownTimes = [];  // performance.now() of every presentation
  let firstPictureMs = null;
  let held = false;
  let ended = null;  // { status, message } once the program has ended

  let saveOffered = false;
  let shownScreen = 0;  // 1 title, 2 play, 3 game over
  function draw(pixels, x, y, w, h) {
    if (!saveOffered) {  // the run has begun: its replay may be saved (unless it is one)
      saveOffered = true;
      document.getElementById('save-replay').hidden = Module._web_watching() !== 0;
    }
    const screen = Module._web_shown_screen();
    if (screen !== shownScreen) {
      shownScreen = screen;
      document.body.dataset.screen = String(screen);
      if (screen === 2) window.SkylanceBestRuns.close();  // a game starts: the list goes
    }
    wakeSound();  // the frame may have started a cue
    if (!pixels || w <= 0 || h <= 0) return;
    const [pw, ph] = pictureSize;
    if (gpu !== null) {  // the 320x200 frame (or the picture at its size), enlarged on the GPU
      gpu.draw(new Uint8Array(Module.HEAPU8.buffer, pixels, pw * ph * 4), pw, ph, x, y, w, h);
    } else if (pw === w && ph === h) {  // the picture at its shown size
      context.putImageData(new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, w * h * 4), w, h), x, y);
    } else {  // the picture enlarged down only: widened here a whole number of times, unblended
      if (narrowCanvas === null) {
        narrowCanvas = document.createElement('canvas');
        narrowContext = narrowCanvas.getContext('2d', { alpha: false });
      }
      if (narrowCanvas.width !== pw || narrowCanvas.height !== ph) {
        narrowCanvas.width = pw;
        narrowCanvas.height = ph;
      }
      narrowContext.putImageData(new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, pw * ph * 4), pw, ph), 0, 0);
      context.imageSmoothingEnabled = false;
      context.drawImage(narrowCanvas, 0, 0, pw, ph, x, y, w, h);
    }
    if (firstPictureMs === null) {
      firstPictureMs = performance.now();
      loading.done();
    }
  }

  let refreshMs = 1000 / 60;  // the display's refresh period, as measured
  let lastRefresh = null;
  function noteRefresh(time) {
    if (lastRefresh !== null) {
      const d = time - lastRefresh;
      if (d > 2 && d < 50) refreshMs += (d - refreshMs) * 0.05;
    }
    lastRefresh = time;
  }

  // A hidden tab holds the game: no presentation until it is shown again.
  function whileHidden() {
    if (!document.hidden) return Promise.resolve();
    return new Promise((resolve) => {
      const shown = () => {
        if (document.hidden) return;
        document.removeEventListener('visibilitychange', shown);
        lastRefresh = null;
        resolve();
      };
      document.addEventListener('visibilitychange', shown);
    });
  }

  // The game's next frame is made inside the callback of the refresh that
  // is to show it: the time of that refresh while the callback lasts.
  let refreshNow = null;

  // Waits for the display refresh nearest to `deadline` (performance.now()
  // time); key events are handled meanwhile. The game then makes its frame
  // at once, inside that refresh.
  async function waitForRefresh(deadline) {
    await whileHidden();
    return new Promise((resolve) => {
      const tick = (time) => {
        noteRefresh(time);
        if (time < deadline - refreshMs / 2) {
          requestAnimationFrame(tick);
          return;
        }
        refreshNow = time;
        setTimeout(() => {
          refreshNow = null;
        }, 0);
        resolve(time);
      };
      requestAnimationFrame(tick);
    });
  }

  // The frame goes on the canvas in the refresh it was made in, or (a frame
  // that took longer: its sound cues let the refresh go by) at the next one.
  async function present(pixels, x, y, w, h) {
    const show = (time) => {
      draw(pixels, x, y, w, h);
      if (shownTimes.length < 1e6) shownTimes.push(time);
      return time;
    };
    if (refreshNow !== null && !document.hidden) {
      const time = refreshNow;
      refreshNow = null;  // one frame a refresh
      return show(time);
    }
    await whileHidden();
    return new Promise((resolve) => {
      requestAnimationFrame((time) => {
        noteRefresh(time);
        resolve(show(time));
      });
    });
  }

  function drawNow(pixels, x, y, w, h) {
    draw(pixels, x, y, w, h);
    const now = performance.now();
    if (shownTimes.length < 1e6) shownTimes.push(now);
    return now;
  }

  // ---- messages ----------------------------------------------------------------
  let messageShown = false;
  function message(text, kind) {
    if (kind === 3) {  // a test run holds its presentation
      held = true;
      return;
    }
    messageShown = true;
    loading.done();
    soundHint.hidden = true;  // no hint under a message
    messageText.textContent = text;
    messageBox.classList.toggle('error', kind !== 0);
    messageBox.hidden = false;
    document.getElementById('again').focus();
  }

  // A word for a few seconds at the foot of the page.
  const note = document.getElementById('note');
  function sayForAWhile(text) {
    note.textContent = text;
    note.hidden = false;
    setTimeout(() => {
      note.hidden = true;
    }, 8000);
  }
  if (leftAside.length > 0) {
    const names = [...new Set(leftAside)].join(', ');
    sayForAWhile(`Watching ${given.replayName}: the address's settings (${names}) are left aside for it; ` +
                 'Start again brings them back.');
  }

  function programEnded(status) {
    if (!messageShown) {
      message(status === 255 ? 'Out of memory' : 'Skylance has ended. Thank you for playing.', status === 0 ? 0 : 1);
    }
    ended = { status: status, message: messageText.textContent };
    document.getElementById('replays').classList.add('stay');  // "Save replay" stays at hand
    if (Module._web_watching() === 0) SkylanceScores.runEnded(replayText(), messageBox);
    stopSound();
    soundHint.hidden = true;
    if (touch !== null) touch.hide();
  }

  // ---- keyboard --------------------------------------------------------------
  function key(code, down) {
    if (!ready) return 0;  // the game is not loaded yet
    // Key names are short and plain ASCII.
    const buffer = Module._web_key_code_buffer();
    const n = Math.min(code.length, 63);
    for (let i = 0; i < n; ++i) Module.HEAPU8[buffer + i] = code.charCodeAt(i) & 0x7f;
    Module.HEAPU8[buffer + n] = 0;
    return Module._web_key(down ? 1 : 0);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  const fullscreenButton = document.getElementById('fullscreen');
  const replayPanel = document.getElementById('replays');
  fullscreenButton.addEventListener('click', (e) => {
    toggleFullscreen();
    e.currentTarget.blur();  // Space and Enter stay the game's
  });
  // The buttons keep out of the picture unless the mouse is moving.
  const corner = document.getElementById('corner');
  let buttonTimer = null;
  function showButton(forMs) {
    corner.classList.remove('idle');
    replayPanel.classList.remove('idle');
    clearTimeout(buttonTimer);
    buttonTimer = setTimeout(() => {
      corner.classList.add('idle');
      replayPanel.classList.add('idle');
    }, forMs);
  }
  window.addEventListener('mousemove', () => showButton(2000));

  const replayInput = document.getElementById('replay-file');
  replayInput.addEventListener('change', () => watchReplay(replayInput.files[0]));
  window.addEventListener('dragover', (e) => {
    if (e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files')) e.preventDefault();
  });
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    if (e.dataTransfer && e.dataTransfer.files.length > 0) watchReplay(e.dataTransfer.files[0]);
  });
  // "Save replay": the run so far (or whole, once it has ended).
  const saveLink = document.getElementById('save-replay');
  function replayText() {
    if (!ready) return '';
    const at = Module._web_replay_text();
    return new TextDecoder().decode(Module.HEAPU8.slice(at, at + Module._web_replay_length()));
  }
  function replayFileName() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `skylance-${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}-` +
           `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.replay`;
  }
  let savedUrl = null;
  saveLink.addEventListener('click', (e) => {
    const text = replayText();
    if (savedUrl !== null) URL.revokeObjectURL(savedUrl);
    savedUrl = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    saveLink.href = savedUrl;
    saveLink.download = replayFileName();
    setTimeout(() => saveLink.blur(), 0);  // Space and Enter stay the game's
    if (!text) e.preventDefault();
  });
  replayInput.addEventListener('click', () => setTimeout(() => replayInput.blur(), 0));
  showButton(2500);

  const swallowed = new Set();  // keys of a shortcut, kept from the game until released
  // A control of the page reached with Tab keeps Enter and Space (they
  // press it); every other key still goes to the game.
  function onControl(e) {
    const t = e.target;
    const control = t instanceof Element && t.matches('button, a[href], input, label');
    return control && (e.code === 'Enter' || e.code === 'NumpadEnter' || e.code === 'Space');
  }
  // Tab and Shift+Tab move the focus through the page's controls and never
  // reach the game. A Shift is held back until the next key shows what it
  // is for: with Tab it is the focus's and neither reaches the game; with
  // any other key, or let go alone, the game gets its bytes in their order.
  const isShift = (code) => code === 'ShiftLeft' || code === 'ShiftRight';
  let shiftWaiting = null;    // a Shift pressed and not yet handed to the game
  const shiftOfTab = new Set();  // Shifts that went with Tab, kept from the game until let go
  function shiftNow() {
    if (shiftWaiting === null) return;
    key(shiftWaiting, true);
    shiftWaiting = null;
  }
  window.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement) return;  // a name being typed
    if (!e.repeat) startSound();
    if (ended !== null) return;
    if (e.code === 'Tab') {
      if (shiftWaiting !== null) shiftOfTab.add(shiftWaiting);
      shiftWaiting = null;
      return;
    }
    if (isShift(e.code)) {
      if (!e.repeat && !shiftOfTab.has(e.code)) {
        shiftNow();
        shiftWaiting = e.code;
      }
      return;
    }
    shiftNow();
    if ((e.code === 'Enter' || e.code === 'NumpadEnter') && e.altKey) {
      e.preventDefault();
      swallowed.add(e.code);
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.code === 'F11') return;  // the browser's own fullscreen
    if (onControl(e)) return;
    if (swallowed.has(e.code)) {
      if (e.repeat) return;
      swallowed.delete(e.code);
    }
    if (key(e.code, true)) e.preventDefault();
  });
  window.addEventListener('keyup', (e) => {
    if (e.target instanceof HTMLInputElement) return;
    if (e.code === 'Tab' || shiftOfTab.delete(e.code)) return;
    if (e.code === shiftWaiting) shiftNow();
    if (swallowed.delete(e.code)) return;
    if (onControl(e)) return;
    if (key(e.code, false)) e.preventDefault();
  });
  // The on-screen controls of touch screens (skylance-touch.js).
  const touch = window.SkylanceTouch ? window.SkylanceTouch.install({
    key: (code, down) => {
      if (ended === null) key(code, down);
    },
    screen: () => (ready && ended === null ? Module._web_shown_screen() : 0),
    touched: () => {
      if (!messageShown) soundHint.textContent = 'tap for sound';
      startSound();
    },
  }) : null;
  if (touch !== null && touch.shown()) soundHint.textContent = 'tap for sound';
  function releaseAll() {
    shiftWaiting = null;  // never handed over: nothing to let go
    shiftOfTab.clear();
    if (touch !== null) touch.releaseAll();
    if (ready) Module._web_release_keys();
  }
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseAll();
  });
  canvas.addEventListener('pointerdown', () => {
    startSound();
    canvas.focus();
  });

  // ---- gamepads (standard mapping): each pad's buttons and left stick go
  // to the module as they are, at every presentation; which keys they are
  // (the dead zone, the long press of Back) is the window build's mapping,
  // platform/common/pad_keys.h.
  // The pads are asked only once the browser has told of one: asking for
  // them every frame with none there keeps the browser polling for them.
  // (A pad already plugged in is told of at its first press.)
  const kPadButtons = 17;
  let padSeen = false;
  const padButtons = new Map();  // each pad's buttons at the last poll: a new press wakes the sound
  window.addEventListener('gamepadconnected', () => {
    padSeen = true;
  });
  function pollGamepads() {
    if (!ready || !padSeen || !navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      let buttons = 0;
      for (let i = 0; i < Math.min(pad.buttons.length, kPadButtons); ++i) {
        if (pad.buttons[i] && pad.buttons[i].pressed) buttons |= 1 << i;
      }
      if (buttons & ~(padButtons.get(pad.index) || 0)) wakeSound(true);
      padButtons.set(pad.index, buttons);
      Module._web_gamepad(buttons, Number(pad.axes[0]) || 0, Number(pad.axes[1]) || 0);
    }
    Module._web_gamepads_polled(performance.now());
  }

  // ---- sound: started by the first key press (browsers allow sound only
  // after a gesture of the user); the game's samples come from the module.
  let audio = null;
  const kAudioFrames = 1024;
  // capture=1: a copy of every buffer played, for tests (up to about 5 minutes).
  const kCaptureBuffers = 15000;
  const captured = option('capture') ? [] : null;
  let soundWanted = false;  // a key was pressed while the game was still loading
  // Nothing to play for a while (the title with no cue, a held or hidden
  // game): the stream stops, so that the browser's audio threads rest. A
  // press of the player's (a key, a touch, a pad's button) starts it again at
  // once, so that it is up by the time the game's next frame makes the cue
  // the press may bring; so does a frame that made one without a press. The
  // rest waits for two quiet seconds, so that play with firing keeps its
  // stream. A test's capture keeps every buffer; a test may give another
  // rest (rest=MS), to meet a rested stream in play.
  const kQuietMs = Number(option('rest')) > 0 ? Number(option('rest')) : 2000;
  let quietBuffers = 0;
  let soundResting = false;
  const soundCounts = { buffers: 0, loud: 0 };  // buffers rendered, and those that sound (for tests)
  function wakeSound(pressed) {
    if (!soundResting || audio === null || (!pressed && Module._web_sound_quiet())) return;
    soundResting = false;
    quietBuffers = 0;
    audio.resume().catch(() => {});
  }
  // A press: starts the sound (browsers allow it only after a gesture) or
  // wakes a resting stream.
  function startSound() {
    if (ended !== null) return;
    if (audio !== null) {
      wakeSound(true);
      return;
    }
    if (!ready) {
      soundWanted = true;
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      try {
        audio = new Context({ sampleRate: 48000, latencyHint: 'interactive' });
      } catch (e) {
        audio = new Context();
      }
      const render = (out) => {
        if (ended !== null || soundResting) {  // (a buffer asked for before the stream stopped)
          out.fill(0);
          return;
        }
        const ptr = Module._web_audio_buffer(out.length);
        Module._web_audio_render(ptr, out.length, performance.now());
        out.set(Module.HEAPF32.subarray(ptr >> 2, (ptr >> 2) + out.length));
        ++soundCounts.buffers;
        if (out.some((v) => Math.abs(v) > 1e-3)) ++soundCounts.loud;  // (not a dying low-pass)
        if (captured !== null) {
          if (captured.length < kCaptureBuffers) captured.push(out.slice());
          return;
        }
        quietBuffers = Module._web_sound_quiet() ? quietBuffers + 1 : 0;
        if (quietBuffers * out.length >= audio.sampleRate * kQuietMs / 1000) {
          quietBuffers = 0;
          soundResting = true;
          Module._web_sound_resting();
          audio.suspend().catch(() => {});
        }
      };
      Module._web_sound_start(audio.sampleRate, kAudioFrames);
      window.SkylanceSpeaker.connect(audio, kAudioFrames, render).then((way) => {
        soundPath = way;
      }, (e) => console.warn('skylance: no sound:', e));
      audio.resume().catch(() => {});
      soundHint.hidden = true;
    } catch (e) {
      console.warn('skylance: no sound:', e);
    }
  }
  let soundPath = null;  // 'AudioWorklet', or 'ScriptProcessor' where there is none
  function stopSound() {
    if (audio !== null) audio.close().catch(() => {});
  }

  // ---- the module --------------------------------------------------------------
  window.SkylancePage = {
    canvasWidth() {
      applySize();
      return canvas.width;
    },
    canvasHeight() {
      applySize();
      return canvas.height;
    },
    present, waitForRefresh, drawNow, message, option, pollGamepads, programEnded, watchReplay,
    gpuPicture: () => (gpu !== null ? 1 : 0),
    pictureSize: (w, h) => {
      pictureSize = [w, h];
    },
  };

  // A page that cannot run here (opened from disk, no WebAssembly) says so
  // at once, and its module never starts.
  const cannot = loading.cannotStart();
  if (cannot !== null) {
    message(cannot, 1);
    ended = { status: -1, message: messageText.textContent };
  } else {
    loading.start();
  }
  loading.onStop((text) => {
    if (ended !== null) return;
    message(text, 1);
    ended = { status: -1, message: messageText.textContent };
  });

  window.Module = {
    ...loading.moduleHooks(),
    onRuntimeInitialized: () => {
      ready = true;
      if (soundWanted) startSound();
    },
    // A replay still being fetched (or one that cannot be had) holds the game.
    preRun: [() => {
      // The kept runs are read first: their best is on the title at once.
      Module.addRunDependency('skylance-best-runs');
      window.SkylanceBestRuns.loaded.then(() => Module.removeRunDependency('skylance-best-runs'));
      // A score server that issues seeds gives this run its own.
      Module.addRunDependency('skylance-seed');
      SkylanceScores.beforeRun(given).finally(() => Module.removeRunDependency('skylance-seed'));
      if (cannot !== null) {
        Module.addRunDependency('skylance-cannot-start');
      } else if (replayFailure !== null) {
        Module.addRunDependency('skylance-replay');
        failReplay();
      } else if (replayFetch !== null) {
        Module.addRunDependency('skylance-replay');
        replayFetch.then(() => {
          if (replayFailure !== null) {
            failReplay();
          } else {
            Module.removeRunDependency('skylance-replay');
          }
        });
      }
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => loading.stop(loading.failure(what)),
  };

  function failReplay() {
    message(replayFailure, 2);
    ended = { status: 2, message: messageText.textContent };
  }

  // A script of the page that fails as it runs would otherwise leave a
  // black page (files that do not load are skylance-loading.js's to name).
  window.addEventListener('error', (e) => {
    if (ended !== null || messageShown || !(e instanceof ErrorEvent)) return;
    loading.stop(loading.failure(e.message));
  });

  // What a test may ask.
  function u32() {
    return Module.HEAPU32;
  }
  function hex(lo, hi) {
    return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
  }
  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  window.skylance = {
    presentations: () => (ready ? Module._web_presentations() : 0),
    frameHashes() {
      if (!ready) return [];
      const n = Module._web_frame_hash_count();
      const at = Module._web_frame_hashes() >> 2;
      const out = [];
      for (let i = 0; i < n; ++i) out.push(hex(u32()[at + 2 * i], u32()[at + 2 * i + 1]));
      return out;
    },
    // Key bytes as the game received them: [presentations made before, byte,
    // waits of more than 0 ms since the last presentation].
    keyLog() {
      if (!ready) return [];
      const n = Module._web_key_log_length();
      const at = Module._web_key_log() >> 2;
      const out = [];
      for (let i = 0; i < n; ++i) out.push([u32()[at + 4 * i], u32()[at + 4 * i + 2], u32()[at + 4 * i + 3]]);
      return out;
    },
    shownRect() {
      if (!ready) return null;
      const at = Module._web_shown_rect() >> 2;
      const i = Module.HEAP32;
      return { x: i[at], y: i[at + 1], w: i[at + 2], h: i[at + 3], canvasW: canvas.width, canvasH: canvas.height };
    },
    shownTimes: () => shownTimes.slice(),
    firstPictureMs: () => firstPictureMs,
    held: () => held,
    ended: () => ended,
    // The run's replay as "Save replay" hands it out.
    replayText,
    // The texts of the marks over the picture, as drawn last.
    marks() {
      if (!ready) return [];
      const at = Module._web_drawn_marks();
      const end = Module.HEAPU8.indexOf(0, at);
      return new TextDecoder().decode(Module.HEAPU8.slice(at, end)).split('\n').filter((t) => t !== '');
    },
    soundStarted: () => audio !== null,
    // 'running', or 'suspended' while nothing sounds; buffers rendered (and loud ones)
    soundState: () => (audio !== null ? audio.state : null),
    soundCounts: () => ({ ...soundCounts }),
    soundRate: () => (audio !== null ? audio.sampleRate : 0),
    soundPath: () => soundPath,
    picturePath: () => (gpu !== null ? 'WebGL' : '2D canvas'),
    // capture=1: the sound played so far, as little-endian 32-bit floats in base64.
    captured() {
      if (captured === null) return '';
      const all = new Float32Array(captured.reduce((n, b) => n + b.length, 0));
      let at = 0;
      for (const b of captured) {
        all.set(b, at);
        at += b.length;
      }
      return base64(new Uint8Array(all.buffer));
    },
    // The recorded speaker (record=1) as little-endian 32-bit floats, in base64.
    recording() {
      if (!ready) return '';
      const n = Module._web_recording_length();
      return base64(new Uint8Array(Module.HEAPU8.buffer, Module._web_recording(), n * 4));
    },
  };
})();
