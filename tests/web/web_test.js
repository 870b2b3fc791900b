// SPDX-License-Identifier: MIT
// The web page of Skylance in real headless Chromium (Debian's), driven by
// puppeteer-core, checked against the headless runner:
//  - a scripted run (seed and key script) shows the same frame at every
//    presentation as the runner's run of the same seed and keys, from the
//    title through play with shots, hits and cues to the game-over page and
//    the end, where the page says so and offers to start again;
//  - real key presses (the driver's keyboard) start a game and move the
//    craft, and the runner given the keys as the game received them shows
//    the same frames;
//  - screenshots at two window sizes, scaled back to 320x200, are the
//    runner's picture of the same presentation, pixel for pixel, through
//    WebGL and through the 2D canvas;
//  - touch alone on an emulated phone (several fingers): the on-screen
//    controls start, steer, fire, end and quit, and the runner given the
//    bytes the game received shows the same frames; a finger slid off Fire
//    and a hidden page let go; the controls off the picture;
//  - the sound through an AudioWorklet (no ScriptProcessor warning), and
//    the ScriptProcessor where there is no AudioWorklet;
//  - offline: a page once opened plays with its server gone, and a new
//    build served after it runs whole (script and module of one build);
//  - every message before a game (opened from disk, no module, a damaged
//    one, no WebAssembly, a 60,000-digit seed) in plain words; the buttons
//    apart at 320, 390 and 1280 px, each reached by Tab; the loading display
//    on a slow line;
//  - 10 s of presentations: the median interval (and the worst);
//  - the speaker's samples of the scripted run, checked by analyze-tones;
//  - a key script with a byte inside a frame (N.W) gives the runner's frames;
//  - a web folder with a missing data file shows the message naming it;
//  - a run saved as a replay by the page is the runner's run of it; a
//    replay chosen in the page or fetched by its address plays as the
//    runner plays it; a damaged one (in the address, or dropped) is named;
//  - runs kept in the browser's storage survive a reload, the "Best runs"
//    list and the best on the title agree, the score line on the game-over
//    screen over the runner's picture, a deleted run gone from the storage;
//  - the folder's size, file by file (at most 640 KiB, the module at most 320 KiB), and the
//    time to the title page;
//  - with --scores (skylance-scores): a game played in the page served by
//    the score server is submitted, the table page shows it, its link replays
//    it with the runner's frames; a chosen file is submitted; a plain static
//    host offers nothing; with issued seeds the run is ranked on one.
//
//   node web_test.js --web DIR --data DIR --runner EXE --analyze EXE --packager PY [--work DIR] [--scores EXE]
//                    [--only 'NAME OF ONE CHECK']
'use strict';

const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');
const puppeteer = require('puppeteer-core');

const kChromium = process.env.SKYLANCE_CHROMIUM || '/usr/bin/chromium';
const kSeed = 7;
const kScript = fs.readFileSync(path.join(__dirname, 'run.keys'), 'utf8');
const kOverallTimeoutMs = 900000;
// How much longer than its frame an interval between two presentations
// must be to count as the browser stalled by a loaded machine: the page
// catches up with a frame up to three periods late, and starts the count
// afresh after a longer stall.
const kStallMs = 90;
// The frames a second in play that the page keeps at least.
const kLeastPace = 29.5;
// What a phone on a slow line fetches: a regression past these (iostreams
// linked in once more than doubled the module) fails the check.
const kMaxFolderBytes = 640 * 1024;
const kMaxModuleBytes = 320 * 1024;

function parseArgs() {
  const args = {};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error('usage: see the head of web_test.js');
    args[argv[i].slice(2)] = argv[i + 1];
  }
  for (const need of ['web', 'data', 'runner', 'analyze', 'packager']) {
    if (!args[need]) throw new Error('missing --' + need);
  }
  args.work = args.work || fs.mkdtempSync(path.join(os.tmpdir(), 'skylance-web-'));
  fs.mkdirSync(args.work, { recursive: true });
  return args;
}

// ---- the page served on a free port of 127.0.0.1 (static_server.js)
const { serve, handler } = require('./static_server');
const urlOf = (server, query) => `http://127.0.0.1:${server.address().port}/index.html${query || ''}`;

// ---- the runner ----------------------------------------------------------------
function runRunner(args, name, extra, keysText, seed = kSeed) {
  const keys = path.join(args.work, name + '.keys');
  fs.writeFileSync(keys, keysText);
  const trace = path.join(args.work, name + '.jsonl');
  const result = childProcess.spawnSync(args.runner,
    ['--data', args.data, '--seed', String(seed), '--keys', keys, '--trace', trace, ...extra],
    { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(result.status, 0, `skylance-run failed: ${result.stderr}`);
  return fs.readFileSync(trace, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
}

function readPng(file) {
  return PNG.sync.read(fs.readFileSync(file));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(page, test, what, timeoutMs, arg) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await page.evaluate(test, arg).catch((e) => { throw new Error(`${e.message} in ${test}`); })) return;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await sleep(50);
  }
}

async function openPage(browser, url, settings, size) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('  page error:', e.message));
  await page.setViewport({ width: size ? size[0] : 960, height: size ? size[1] : 720, deviceScaleFactor: 1 });
  if (settings) {
    await page.evaluateOnNewDocument((s) => {
      window.skylanceSettings = s;
    }, settings);
  }
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

// ---- the checks --------------------------------------------------------------------

// The scripted run, at the test pace: every frame the runner's.
async function scriptedRun(browser, server, args) {
  const trace = runRunner(args, 'scripted', [], kScript);
  const screens = new Set(trace.map((t) => t.screen));
  const tones = trace.reduce((n, t) => n + t.tones.length, 0);
  const hitTones = trace.filter((t) => t.tones.some(([a, b]) => a === 1000 && b === 30)).length;
  const craftHit = trace.some((t) => t.player && t.player.live < 8);
  assert(screens.has('title') && screens.has('play') && screens.has('gameover'), 'the run covers every page');
  assert(tones > 20 && hitTones > 0 && craftHit, 'the run has shots, hits and cues');

  const page = await openPage(browser, urlOf(server), { seed: String(kSeed), keys: kScript, fast: '1', record: '1' });
  await waitFor(page, () => window.skylance.ended() !== null, 'the scripted run to end', 60000);
  const ended = await page.evaluate(() => window.skylance.ended());
  const hashes = await page.evaluate(() => window.skylance.frameHashes());
  const expected = trace.map((t) => t.frame);
  const at = firstDifference(hashes, expected);
  assert.strictEqual(at, -1, `frame ${at} differs: page ${hashes[at]}, runner ${expected[at]}`);
  console.log(`frame hashes: ${hashes.length} presentations compared with skylance-run --trace, all equal ` +
              `(${trace.filter((t) => t.screen === 'title').length} title, ` +
              `${trace.filter((t) => t.screen === 'play').length} play, ` +
              `${trace.filter((t) => t.screen === 'gameover').length} game over; ${tones} cues)`);
  assert.strictEqual(ended.status, 0);
  const again = await page.$eval('#again', (b) => !b.closest('[hidden]') && b.textContent);
  console.log(`the end: "${ended.message}", button "${again}"`);
  assert(again, 'the page offers to start again');

  // The speaker's samples of the same run against the tones the game asked for.
  const recording = Buffer.from(await page.evaluate(() => window.skylance.recording()), 'base64');
  await page.close();
  const analysis = analyseTones(args, 'speaker', recording, 48000, trace);
  console.log('tone analysis of the page\'s speaker:\n  ' + analysis.lines.join('\n  '));
  assert.strictEqual(analysis.status, 0, 'every tone within 1 % of its pitch and 1 ms of its length');
  return trace;
}

// A key script with a byte inside a frame (N.W: at the start of the W-th
// wait after N presentations): the page hands it over where the runner
// does, not at the presentation before, so every frame is the runner's.
async function scriptInFrames(browser, server, args) {
  const script = '0 tap enter\n5 down space\n21.1 0x01\n40 tap n\n';
  const trace = runRunner(args, 'in-frames', [], script, 1);
  assert(trace[21] && trace[21].tones.length > 0, 'the frame after presentation 21 has a wait for the byte to fall in');
  const page = await openPage(browser, urlOf(server), { seed: '1', keys: script, fast: '1' });
  await waitFor(page, () => window.skylance.ended() !== null, 'the run to end', 30000);
  const [hashes, log] = await page.evaluate(() => [window.skylance.frameHashes(), window.skylance.keyLog()]);
  await page.close();
  assertSameFrames(hashes, trace.map((t) => t.frame), 'the key script with N.W');
  assert.strictEqual(hashes.length, trace.length, 'the run ends where the runner\'s does');
  assert(log.some(([at, b]) => at === 21 && b === 0x01), 'Escape reached the game in the frame after presentation 21');
  console.log(`key script with 21.1: ${hashes.length} presentations equal to the runner's`);
}

// The key bytes the game received, as a key script for the runner.
function keyLogAsScript(keyLog) {
  const names = { 0x01: 'escape', 0x1c: 'enter', 0x1f: 's', 0x39: 'space', 0x48: 'up', 0x4b: 'left',
                  0x4d: 'right', 0x50: 'down' };
  const script = [];
  for (let i = 0; i < keyLog.length; ++i) {
    let [at, byte, waits] = keyLog[i];
    let extended = false;
    if (byte === 0xe0 && i + 1 < keyLog.length) {
      extended = true;
      [at, byte, waits] = keyLog[++i];  // the key's byte where it came (an E0 changes no state)
    }
    if (waits > 0) at = `${at}.${waits}`;  // at the start of a wait inside the frame
    const code = byte & 0x7f;
    const named = names[code] && (extended === [0x48, 0x4b, 0x4d, 0x50].includes(code));
    assert(named || !extended, `an unexpected extended key byte ${byte}`);
    script.push(`${at} ${byte & 0x80 ? 'up' : 'down'} ${named ? names[code] : '0x' + code.toString(16)}`);
  }
  return script;
}

// The page's frames against the runner's for the keys the page's game received.
function compareWithRunner(args, name, hashes, keyLog) {
  const script = keyLogAsScript(keyLog);
  const trace = runRunner(args, name, ['--frames', String(hashes.length)], script.join('\n') + '\n');
  const expected = trace.map((t) => t.frame);
  const at = firstDifference(hashes, expected.slice(0, hashes.length));
  assert.strictEqual(at, -1, `frame ${at} differs: page ${hashes[at]}, runner ${expected[at]}`);
  const play = trace.filter((t) => t.screen === 'play' && t.player);
  assert(play.length > 0, 'a game started');
  return { script, trace, xs: play.map((t) => t.player.x), ys: play.map((t) => t.player.y) };
}

// The tones the game asked for in a trace, as analyze-tones's list: the
// cues between two presentations follow each other with nothing between.
function toneList(trace) {
  const list = [];
  trace.forEach((t, run) => {
    let start = run > 0 ? trace[run - 1].ms : 0;  // the cues came after the previous presentation
    for (const [a, b] of t.tones) {
      list.push(`${start} ${a} ${b} ${run}`);
      start += b;
    }
  });
  return list;
}

function analyseTones(args, name, samples, rate, trace) {
  const raw = path.join(args.work, name + '.f32');
  fs.writeFileSync(raw, samples);
  const expectFile = path.join(args.work, name + '.txt');
  fs.writeFileSync(expectFile, toneList(trace).join('\n') + '\n');
  const analysis = childProcess.spawnSync(args.analyze,
    [raw, '--format', 'f32', '--rate', String(rate), '--expect', expectFile], { encoding: 'utf8', timeout: 60000 });
  return { status: analysis.status, lines: analysis.stdout.trim().split('\n') };
}

const keyBytesSince = (log, from) => log.slice(from).map(([, b]) => b);

// Real keys through the driver's keyboard; 10 s of presentations; the
// sound as played; held keys let go when the page is hidden or loses the focus.
async function realKeys(browser, server, args) {
  const page = await browser.newPage();
  const warnings = [];
  const errors = [];  // on a plain static host: none
  page.on('console', (m) => {
    if (m.type() === 'warning' || m.type() === 'warn') warnings.push(m.text());
    if (m.type() === 'error') errors.push(`${m.text()} ${m.location().url || ''}`);
  });
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
  await page.goto(urlOf(server, `?seed=${kSeed}&capture=1`), { waitUntil: 'load' });
  await waitFor(page, () => window.skylance.firstPictureMs() !== null, 'the title page', 10000);
  const titleMs = await page.evaluate(() => window.skylance.firstPictureMs());
  // Whether the page kept the browser's action from each key (a listener
  // added after the page's own sees what it decided).
  await page.evaluate(() => {
    window.keptBack = {};
    window.addEventListener('keydown', (e) => { window.keptBack[e.code] = e.defaultPrevented; });
  });
  console.log(`start: the title page shown ${titleMs.toFixed(0)} ms after the address was opened`);
  const t0 = Date.now();
  await sleep(300);
  await page.keyboard.press('Enter');
  await sleep(300);
  await page.keyboard.down('ArrowRight');
  await page.keyboard.down('ArrowUp');
  await sleep(700);
  await page.keyboard.up('ArrowUp');
  for (let i = 0; i < 6; ++i) {
    await page.keyboard.press('Space');
    await sleep(150);
  }
  await page.keyboard.up('ArrowRight');
  const left = 10500 - (Date.now() - t0);
  if (left > 0) await sleep(left);
  const tenSeconds = await page.evaluate(() => performance.now());

  // Hidden with a key held: the game stands still, and the key is let go.
  let log = await page.evaluate(() => window.skylance.keyLog());
  await page.keyboard.down('ArrowDown');
  await sleep(200);
  const before = await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
    return window.skylance.presentations();
  });
  await sleep(600);
  const during = await page.evaluate(() => window.skylance.presentations());
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  const after = await page.evaluate(() => window.skylance.presentations());
  await page.keyboard.up('ArrowDown');
  await sleep(200);
  const hiddenBytes = keyBytesSince(await page.evaluate(() => window.skylance.keyLog()), log.length);
  assert(during - before <= 1 && after > during + 3, `a hidden page holds the game (${before}, ${during}, ${after})`);
  assert.deepStrictEqual(hiddenBytes, [0xe0, 0x50, 0xe0, 0xd0], 'Down was let go once, when the page was hidden');

  // A lost focus lets go of the held keys too.
  log = await page.evaluate(() => window.skylance.keyLog());
  await page.keyboard.down('ArrowLeft');
  await sleep(200);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await sleep(200);
  await page.keyboard.up('ArrowLeft');
  await sleep(200);
  const blurBytes = keyBytesSince(await page.evaluate(() => window.skylance.keyLog()), log.length);
  assert.deepStrictEqual(blurBytes, [0xe0, 0x4b, 0xe0, 0xcb], 'Left was let go once, when the focus went');

  // Alt+Enter is the page's (fullscreen): the game sees Alt but not Enter.
  log = await page.evaluate(() => window.skylance.keyLog());
  await page.keyboard.down('AltLeft');
  await page.keyboard.press('Enter');
  await page.keyboard.up('AltLeft');
  await sleep(200);
  // (Alt's bytes reach the game at the next presentations: a loaded machine may take longer.)
  await waitFor(page, (n) => window.skylance.keyLog().length >= n + 2, 'Alt\'s bytes', 3000, log.length).catch(() => {});
  const altBytes = keyBytesSince(await page.evaluate(() => window.skylance.keyLog()), log.length);
  const fullscreen = await page.evaluate(() => document.fullscreenElement !== null);
  assert.deepStrictEqual(altBytes, [0x38, 0xb8], 'Alt+Enter keeps Enter from the game');
  assert(fullscreen, 'Alt+Enter puts the page in fullscreen');
  console.log('Alt+Enter: fullscreen entered; the game saw Alt only');

  await page.keyboard.press('KeyQ');  // not one of the game's keys
  const [hashes, keyLog, times, keptBack, sound, rate, soundPath] = await page.evaluate(() => [
    window.skylance.frameHashes(), window.skylance.keyLog(), window.skylance.shownTimes(),
    window.keptBack, window.skylance.captured(), window.skylance.soundRate(), window.skylance.soundPath()]);
  await page.close();
  assert.deepStrictEqual(errors, [], 'no error in the console on a plain static host');
  assert.strictEqual(soundPath, 'AudioWorklet', 'the sound plays through an AudioWorklet');
  assert(!warnings.some((w) => /ScriptProcessor/i.test(w)), `no warning about ScriptProcessor: ${warnings}`);
  for (const code of ['Enter', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'Space']) {
    assert.strictEqual(keptBack[code], true, `${code} keeps no browser action (no scrolling)`);
  }
  assert.strictEqual(keptBack.KeyQ, false, 'a key the game does not use keeps the browser\'s action');

  const run = compareWithRunner(args, 'real-keys', hashes, keyLog);
  assert(run.script.some((l) => l.endsWith('down enter')), 'the game received Enter');
  assert(Math.max(...run.xs) > run.xs[0] && Math.min(...run.ys) < run.ys[0], 'the craft moved right and up');
  console.log(`real keys: ${run.script.length} key events; ${hashes.length} presentations equal to the runner's ` +
              `for the same keys; the craft went from (${run.xs[0]},${run.ys[0]}) to ` +
              `(${Math.max(...run.xs)},${Math.min(...run.ys)}); hidden: ${before} -> ${during} presentations ` +
              `in 600 ms; held keys let go on hiding and on losing the focus`);

  // The presentations of the first 10 s of play.
  const last = times.filter((t) => t >= tenSeconds - 10000 && t <= tenSeconds);
  const gaps = last.slice(1).map((t, i) => t - last[i]).sort((a, b) => a - b);
  const median = gaps[gaps.length >> 1];
  const worst = gaps[gaps.length - 1];
  console.log(`intervals over 10 s: ${gaps.length} presentations, median ${median.toFixed(1)} ms, ` +
              `worst ${worst.toFixed(1)} ms, best ${gaps[0].toFixed(1)} ms`);
  assert(Math.abs(median - 1000 / 30) < 1.0, 'the page presents 30 frames a second');

  // What the speaker played, live (figures only: a loaded machine may stretch a cue).
  const analysis = analyseTones(args, 'live-sound', Buffer.from(sound, 'base64'), rate, run.trace);
  console.log(`live sound through the ${soundPath} at ${rate} Hz, ${analysis.status === 0 ? 'as asked' : 'NOT as asked (not counted)'}:\n  ` +
              analysis.lines.filter((l) => !l.startsWith('run')).join('\n  '));
}

// The scripted run with its shots and hits at the page's own pace: every
// frame the runner's, and 30 frames a second in play however many of them
// hold sound cues (their waits are counted on the game's clock, they make
// no frame miss its refresh).
async function paceInPlay(browser, server, args) {
  // Two seconds more on the title: the page has settled (its first frames
  // come while the browser still loads and compiles) when play begins.
  const script = kScript.replace(/^(\d+)/gm, (n) => String(Number(n) + 60));
  const trace = runRunner(args, 'pace', [], script);
  // A machine loaded well beyond its cores starves the browser of its
  // refreshes: a run below the bound is tried once more.
  if (await paceOfOneRun(browser, server, script, trace, false) < kLeastPace) {
    await paceOfOneRun(browser, server, script, trace, true);
  }
}

async function paceOfOneRun(browser, server, script, trace, last) {
  const page = await openPage(browser, urlOf(server), { seed: String(kSeed), keys: script });
  await waitFor(page, () => window.skylance.ended() !== null, 'the run to end', 60000);
  const [hashes, times] = await page.evaluate(() => [window.skylance.frameHashes(), window.skylance.shownTimes()]);
  await page.close();
  assertSameFrames(hashes, trace.map((t) => t.frame), 'the scripted run at the page\'s pace');
  // Each frame is shown at its start and lasts 1/30 s, or its cues' waits
  // where longer (the runner's trace gives them). The first second of play
  // is left out: its first frames run code the browser compiles as it first
  // meets it, and come late.
  const play = [];
  trace.forEach((t, i) => {
    const waits = t.tones.reduce((sum, [, ms]) => sum + ms, 0);
    if (t.screen === 'play') play.push({ shown: times[i], cue: waits > 0, length: Math.max(1000 / 30, waits) });
  });
  play.splice(0, 30);
  const gaps = play.slice(1).map((f, i) => ({ ms: f.shown - play[i].shown, own: play[i].length }));
  // A loaded machine can stall the browser (the frame after it starts the
  // count afresh): an interval longer than its frame by more than
  // kStallMs is left out of the pace, and counted.
  const stalls = gaps.filter((g) => g.ms > g.own + kStallMs);
  const paced = gaps.filter((g) => g.ms <= g.own + kStallMs);
  const perSecond = paced.length / (paced.reduce((sum, g) => sum + g.ms, 0) / 1000);
  const allPerSecond = gaps.length / ((play[play.length - 1].shown - play[0].shown) / 1000);
  const sorted = gaps.map((g) => g.ms).sort((x, y) => x - y);
  console.log(`pace in play: ${play.length} frames (${play.filter((f) => f.cue).length} with sound cues, ` +
              `${play.filter((f) => f.length > 1000 / 30).length} of them longer than a period), ` +
              `${perSecond.toFixed(2)} a second (${allPerSecond.toFixed(2)} with the ${stalls.length} stalls: ` +
              `${stalls.map((g) => g.ms.toFixed(0) + ' ms').join(', ') || 'none'}); intervals median ` +
              `${sorted[sorted.length >> 1].toFixed(1)} ms, ${sorted.filter((g) => g > 40).length} over 40 ms, ` +
              `worst ${sorted[sorted.length - 1].toFixed(1)} ms`);
  assert(paced.length > 150, 'the run has a game to measure');
  if (perSecond < kLeastPace && !last) return perSecond;
  assert(perSecond >= kLeastPace, `the page keeps 30 frames a second in play (${perSecond.toFixed(2)})`);
  return perSecond;
}

// A browser without AudioWorklet: the ScriptProcessor plays the game's samples.
async function soundFallback(browser, server) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.AudioWorkletNode;
  });
  await page.goto(urlOf(server, `?seed=${kSeed}&capture=1`), { waitUntil: 'load' });
  await waitFor(page, () => window.skylance.presentations() > 3, 'the title page', 10000);
  await page.keyboard.press('Enter');  // starts the sound, and a game with its cues
  await waitFor(page, () => window.skylance.soundPath() !== null, 'the sound to start', 5000);
  await sleep(1500);
  const [way, played] = await page.evaluate(() => [window.skylance.soundPath(), window.skylance.captured().length]);
  await page.close();
  console.log(`without AudioWorklet: the sound through the ${way}, ${played} base64 characters of samples played in 1.5 s`);
  assert(way === 'ScriptProcessor' && played > 1000, 'the ScriptProcessor plays where there is no AudioWorklet');
}

// Nothing sounding (the title page plays no cue), the page stops its audio
// stream, so that the browser's audio threads rest: no buffer is rendered.
// A key press starts it again at once, before any cue (on the title, where
// none comes, it rests again), and so does a pad's button; in play (told to rest after a quarter of a
// second, as play is seldom quiet for the two seconds it waits), a shot
// fired at a rested stream sounds.
async function soundRests(browser, server) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                  axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.testPad = pad;
    Object.defineProperty(navigator, 'getGamepads', { value: () => [pad, null, null, null] });
  });
  await page.goto(urlOf(server, `?seed=${kSeed}`), { waitUntil: 'load' });
  await waitFor(page, () => window.skylance.presentations() > 3, 'the title page', 10000);
  await page.keyboard.press('ShiftLeft');  // starts the sound
  await waitFor(page, () => window.skylance.soundState() === 'suspended', 'the sound to rest on the title', 8000);
  const resting = await page.evaluate(() => window.skylance.soundCounts());
  await sleep(1000);
  const still = await page.evaluate(() => window.skylance.soundCounts());
  await page.keyboard.press('ArrowUp');  // no cue on the title
  await waitFor(page, () => window.skylance.soundState() === 'running', 'a key press to start the stream', 2000);
  await waitFor(page, () => window.skylance.soundState() === 'suspended', 'the sound to rest again', 8000);
  const woke = await page.evaluate(() => window.skylance.soundCounts());
  // A pad's button pressed wakes it too.
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  await sleep(300);
  await page.evaluate(() => { window.testPad.buttons[0] = { pressed: true, value: 1 }; });  // A
  await waitFor(page, () => window.skylance.soundState() === 'running', 'a pad button to start the stream', 2000);
  await page.evaluate(() => { window.testPad.buttons[0] = { pressed: false, value: 0 }; });
  await page.close();
  assert.deepStrictEqual(still, resting, 'no buffer rendered while nothing sounds');
  assert.strictEqual(woke.loud, resting.loud, 'the stream woken by a key on the title plays no tone');
  assert(woke.buffers > still.buffers, 'the stream woken by a key renders buffers');

  const play = await browser.newPage();
  await play.goto(urlOf(server, `?seed=${kSeed}&rest=250`), { waitUntil: 'load' });
  await waitFor(play, () => window.skylance.presentations() > 3, 'the title page', 10000);
  await play.keyboard.press('Enter');  // starts the sound, and a game
  const shots = [];
  for (let i = 0; i < 3; ++i) {
    await waitFor(play, () => window.skylance.soundState() === 'suspended', 'the sound to rest in play', 10000);
    const before = await play.evaluate(() => window.skylance.soundCounts().loud);
    await play.keyboard.down('Space');  // a shot, and its cue
    const t = performance.now();
    await waitFor(play, (n) => window.skylance.soundCounts().loud > n, 'a shot to sound', 5000, before);
    shots.push(performance.now() - t);
    await play.keyboard.up('Space');
  }
  const state = await play.evaluate(() => window.skylance.soundState());
  await play.close();
  assert.strictEqual(state, 'running', 'a shot starts the sound again');
  console.log(`sound rests: on the title ${resting.buffers} buffers rendered, then none for 1 s (the stream stopped); ` +
              `an arrow key started it (${woke.buffers - still.buffers} silent buffers) and it rested again; a pad's A started it; ` +
              `in play (rest=250) 3 shots at a rested stream sounded, seen ${shots.map((ms) => ms.toFixed(0)).join(', ')} ` +
              'ms after Space (timing: tools/bench-web --first-tone)');
}

// Escape on the title and on the game-over page is kept from the game (there
// it would end the next game at once): Enter after it starts a game that
// plays, and the game receives only the Escape that ends a game.
async function escapeBetweenGames(browser, server) {
  const page = await openPage(browser, urlOf(server, `?seed=${kSeed}`));
  await waitFor(page, () => window.skylance.firstPictureMs() !== null, 'the title page', 10000);
  // Frames of play change; the still title or game-over page shows one.
  const plays = async () => {
    const from = (await page.evaluate(() => window.skylance.frameHashes())).length;
    await sleep(1500);
    const hashes = (await page.evaluate(() => window.skylance.frameHashes())).slice(from);
    return new Set(hashes.map(String)).size;
  };
  await sleep(300);
  await page.keyboard.press('Escape');  // on the title
  await sleep(200);
  await page.keyboard.press('Enter');
  await sleep(300);
  assert((await plays()) > 10, 'Escape on the title, then Enter: a game plays');
  await page.keyboard.press('Escape');  // the game ends
  await sleep(500);
  assert.strictEqual(await plays(), 1, 'Escape in play ends the game');
  await page.keyboard.press('Escape');  // on the game-over page
  await sleep(200);
  await page.keyboard.press('Enter');
  await sleep(300);
  assert((await plays()) > 10, 'Escape on the game-over page, then Enter: a game plays');
  const escapes = (await page.evaluate(() => window.skylance.keyLog())).filter(([, b]) => b === 0x01).length;
  await page.close();
  assert.strictEqual(escapes, 1, 'the game received the Escape of play only');
  console.log('Escape between games: held back on the title and game-over pages; the next games play');
}

// A gamepad (the Gamepad API answered by a pad of the test's own): Start
// starts a game, the d-pad and the stick move the craft, A fires, Back ends
// the game and, held on the game-over page, the program.
async function gamepad(browser, server, args) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('  page error:', e.message));
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(() => {
    const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                  axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    window.testPad = pad;
    window.padAsks = 0;  // asking with no pad there keeps the browser polling
    Object.defineProperty(navigator, 'getGamepads', { value: () => (++window.padAsks, [pad, null, null, null]) });
  });
  await page.goto(urlOf(server, `?seed=${kSeed}`), { waitUntil: 'load' });
  await waitFor(page, () => window.skylance.presentations() > 5, 'the title page', 10000);
  assert.strictEqual(await page.evaluate(() => window.padAsks), 0, 'no pad asked for before one is there');
  // The pad comes in on the title page, as the browser tells of one.
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const set = (what) => page.evaluate((w) => {
    for (const [i, on] of w.buttons || []) window.testPad.buttons[i] = { pressed: on, value: on ? 1 : 0 };
    for (const [i, v] of w.axes || []) window.testPad.axes[i] = v;
  }, what);
  const bytesNow = async () => (await page.evaluate(() => window.skylance.keyLog())).map(([, b]) => b);
  await set({ buttons: [[9, true]] });  // Start
  await sleep(200);
  await set({ buttons: [[9, false]] });
  await sleep(300);
  await set({ buttons: [[15, true]] });  // d-pad right
  await sleep(300);
  await set({ axes: [[0, 0.9]] });  // and the stick to the right
  await sleep(300);
  await set({ buttons: [[15, false]] });  // the stick still holds Right
  await sleep(300);
  await set({ axes: [[0, 0.3]] });  // back near the edge of the dead zone: still held (no chatter)
  await sleep(300);
  const stillHeld = await bytesNow();
  await page.keyboard.down('ArrowRight');  // the keyboard holds Right too
  await set({ axes: [[0, 0.1]] });  // the stick back inside half the dead zone: let go
  await sleep(300);
  const keyboardHolds = await bytesNow();
  await page.keyboard.up('ArrowRight');
  await sleep(300);
  await set({ buttons: [[0, true]] });  // A
  await sleep(200);
  await set({ buttons: [[0, false]] });
  await sleep(300);
  await set({ buttons: [[8, true]] });  // Back: the game ends (held on, it does not end the program)
  await sleep(1300);
  await set({ buttons: [[8, false]] });
  await sleep(300);
  assert.strictEqual(await page.evaluate(() => window.skylance.ended()), null, 'the program goes on');
  await set({ buttons: [[8, true]] });  // pressed and held on the game-over page: the program ends
  await waitFor(page, () => window.skylance.ended() !== null, 'a long press of Back to end the program', 5000);
  const [hashes, keyLog, ended] = await page.evaluate(() =>
    [window.skylance.frameHashes(), window.skylance.keyLog(), window.skylance.ended()]);
  await page.close();
  const bytes = keyLog.map(([, b]) => b);
  assert.deepStrictEqual(stillHeld, [0x1c, 0x9c, 0xe0, 0x4d], 'Right held while either the d-pad or the stick holds it');
  assert.deepStrictEqual(keyboardHolds, [0x1c, 0x9c, 0xe0, 0x4d, 0xe0, 0x4d],
                         'Right held while the keyboard holds it (its press a repeat)');
  // (Back's second press, on the game-over page, is Escape there: held back.)
  assert.deepStrictEqual(bytes, [0x1c, 0x9c, 0xe0, 0x4d, 0xe0, 0x4d, 0xe0, 0xcd, 0x39, 0xb9, 0x01, 0x81, 0x31, 0xb1],
                         'Start, Right, A, Back and its long press as keys');
  assert.strictEqual(ended.status, 0, 'the long press of Back ended the program as N does');
  const run = compareWithRunner(args, 'gamepad', hashes, keyLog);
  assert(Math.max(...run.xs) > run.xs[0], 'the craft moved right');
  console.log(`gamepad: Start, d-pad and stick, A, Back as the keys Enter, Right, Space, Escape, and a long press of ` +
              `Back on the game-over page as N; ${hashes.length} presentations ` +
              `equal to the runner's; the craft went from x ${run.xs[0]} to ${Math.max(...run.xs)}`);
}

// Fingers on an emulated touch screen (CDP's touch events, several at once):
// put(id, x, y) touches or moves, lift(id) lets go.
function fingers(page) {
  const session = page.target().createCDPSession();
  const down = new Map();
  const send = async (type) => {
    const points = [...down.entries()].map(([id, [x, y]]) => ({ id, x, y, radiusX: 4, radiusY: 4, force: 1 }));
    await (await session).send('Input.dispatchTouchEvent', { type, touchPoints: points });
  };
  return {
    async put(id, x, y) {
      const fresh = !down.has(id);
      down.set(id, [x, y]);
      await send(fresh ? 'touchStart' : 'touchMove');
    },
    async lift(id) {
      down.delete(id);
      await send(down.size ? 'touchMove' : 'touchEnd');
    },
  };
}

// The middle of a control of the page, by selector.
async function centreOf(page, selector) {
  const r = await page.$eval(selector, (e) => { const b = e.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; });
  assert(r[2] > 0 && r[3] > 0, `${selector} is shown`);
  return [r[0] + r[2] / 2, r[1] + r[3] / 2, r[2], r[3]];
}

// The boxes of the page's controls that are shown, and the picture's, in CSS pixels.
async function controlBoxes(page) {
  return page.evaluate(() => {
    const boxes = [];
    for (const e of document.querySelectorAll('button, label, a, .touch-stick')) {
      if (e.closest('[hidden]') || getComputedStyle(e).display === 'none' || e.closest('#message')) continue;
      if (e.closest('label') && e.tagName !== 'LABEL') continue;  // inside a label: the label's box
      const b = e.getBoundingClientRect();
      if (b.width === 0 || b.height === 0) continue;
      const over = e.closest('#touch') && e.closest('#touch').dataset.place === 'over';
      boxes.push({ name: e.getAttribute('aria-label') || e.textContent.trim(), x: b.x, y: b.y, w: b.width, h: b.height,
                   over: !!over, top: !!e.closest('#replays, #corner') });
    }
    const r = window.skylance.shownRect();
    const ratio = window.devicePixelRatio;
    const c = document.getElementById('screen').getBoundingClientRect();
    return { boxes, picture: r && { x: c.x + r.x / ratio, y: c.y + r.y / ratio, w: r.w / ratio, h: r.h / ratio } };
  });
}
const overlaps = (a, b) => a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5;

// Touch alone, on a phone held upright: Start, the stick in four directions
// and a diagonal while Fire is tapped, End, Start again, End, Quit; the
// frames are the runner's for the bytes the game received. A finger slid
// off Fire, and the page hidden while the stick is held, let go of the key.
async function touchOnly(browser, server, args) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('  page error:', e.message));
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(urlOf(server, `?seed=${kSeed}`), { waitUntil: 'load' });
  await waitFor(page, () => window.skylance.presentations() > 5, 'the title page', 10000);
  const hint = await page.$eval('#sound-hint', (e) => e.textContent);
  assert.strictEqual(hint, 'tap for sound', 'the sound hint asks for a tap on a touch screen');
  const screen = () => page.evaluate(() => Module._web_shown_screen());
  const bytes = async () => (await page.evaluate(() => window.skylance.keyLog())).map(([, b]) => b);
  const f = fingers(page);
  const tap = async (selector) => {
    const [x, y] = await centreOf(page, selector);
    await f.put(9, x, y);
    await sleep(120);
    await f.lift(9);
    await sleep(150);
  };
  const shots = [];
  const shot = async (name) => {
    const file = path.join(args.work, `touch-${name}.png`);
    await page.screenshot({ path: file });
    shots.push(file);
  };
  await shot('title-portrait');
  const phone = (portrait) => page.setViewport({ width: portrait ? 390 : 844, height: portrait ? 844 : 390,
                                                 deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone(false);
  await sleep(300);
  await shot('title-landscape');
  await phone(true);
  await sleep(300);
  await tap('#touch [data-code="Enter"]');
  await waitFor(page, () => Module._web_shown_screen() === 2, 'a game to start', 5000);
  assert.strictEqual(await page.evaluate(() => window.skylance.soundStarted()), true, 'the first touch starts the sound');

  // Nothing overlaps: the controls lie under the picture, apart from each other.
  const { boxes, picture } = await controlBoxes(page);
  for (const b of boxes.filter((b) => !b.top)) assert(!overlaps(b, picture), `${b.name} keeps off the picture`);
  for (let i = 0; i < boxes.length; ++i) {
    for (let j = i + 1; j < boxes.length; ++j) assert(!overlaps(boxes[i], boxes[j]), `${boxes[i].name} and ${boxes[j].name} apart`);
  }

  const [sx, sy, sw] = await centreOf(page, '#touch .touch-stick');
  const [fx, fy, fw] = await centreOf(page, '#touch [data-code="Space"]');
  const reach = sw * 0.4;
  await f.put(1, sx, sy);  // in the dead zone: nothing
  await sleep(100);
  const fire = async (n) => {
    for (let i = 0; i < n; ++i) {
      await f.put(2, fx, fy);
      await sleep(80);
      await f.lift(2);
      await sleep(80);
    }
  };
  for (const [dx, dy] of [[1, 0], [0, -1], [-1, 0], [0, 1], [0.7, -0.7]]) {
    await f.put(1, sx + dx * reach, sy + dy * reach);
    await fire(3);
  }
  await shot('play-portrait');
  await f.lift(1);
  await sleep(150);

  // The stick keeps its finger: held right, the finger slid far off the
  // stick (over Fire's side) still holds Right, until it is lifted.
  let from = (await bytes()).length;
  await f.put(1, sx + reach, sy);
  await sleep(120);
  await f.put(1, sx + sw * 1.6, sy + 4);
  await sleep(120);
  await f.put(1, sx + sw * 1.2, sy - sw * 0.2);
  await sleep(120);
  const kept = (await bytes()).slice(from);
  await f.lift(1);
  await sleep(150);
  assert.deepStrictEqual(kept, [0xe0, 0x4d], 'the stick keeps the finger slid off it: Right held');
  assert.deepStrictEqual((await bytes()).slice(from), [0xe0, 0x4d, 0xe0, 0xcd], 'and lets go when it is lifted');

  // Fire held, then the finger slides off it: Space goes up before the finger does.
  from = (await bytes()).length;
  await f.put(2, fx, fy);
  await sleep(150);
  await f.put(2, fx, fy - fw * 1.5);
  await sleep(150);
  const slid = (await bytes()).slice(from);
  await f.lift(2);
  await sleep(150);
  assert.deepStrictEqual(slid, [0x39, 0xb9], 'a finger slid off Fire lets Space go');

  // Auto-fire ticked: Fire held taps Space at a steady rate (10 a second),
  // each tap a press and a release the game receives (and the replay keeps);
  // the finger's lift stops it. Then off again: Fire is a held key as before.
  await tap('#touch .touch-auto');
  assert.strictEqual(await page.$eval('#touch .touch-auto input', (e) => e.checked), true, 'a tap ticks Auto-fire');
  from = (await bytes()).length;
  await f.put(2, fx, fy);
  await sleep(650);
  await f.lift(2);
  await sleep(200);
  const auto = (await bytes()).slice(from);
  assert(auto.length >= 8 && auto.length <= 16, `Fire held 650 ms with Auto-fire: 4 to 8 taps, got ${auto.length / 2}`);
  for (let i = 0; i < auto.length; i += 2) assert.deepStrictEqual(auto.slice(i, i + 2), [0x39, 0xb9], 'each a tap of Space');
  await sleep(300);
  assert.strictEqual((await bytes()).length, from + auto.length, 'no tap after the finger is lifted');
  await tap('#touch .touch-auto');
  from = (await bytes()).length;
  await f.put(2, fx, fy);
  await sleep(400);
  await f.lift(2);
  await sleep(150);
  assert.deepStrictEqual((await bytes()).slice(from), [0x39, 0xb9], 'Auto-fire off: Fire held is one press');

  // The stick held right, then the page hidden: Right goes up; the finger's
  // later lift sends nothing more.
  from = (await bytes()).length;
  await f.put(1, sx + reach, sy);
  await sleep(150);
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(100);
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(150);
  await f.lift(1);
  await sleep(150);
  assert.deepStrictEqual((await bytes()).slice(from), [0xe0, 0x4d, 0xe0, 0xcd], 'a hidden page lets the stick go');

  await tap('#touch [data-code="Escape"]');
  await waitFor(page, () => Module._web_shown_screen() === 3, 'the game-over page', 5000);
  await sleep(300);
  await shot('gameover-portrait');
  await phone(false);
  await sleep(300);
  await shot('gameover-landscape');
  await tap('#touch [data-code="Enter"]');
  await waitFor(page, () => Module._web_shown_screen() === 2, 'another game', 5000);
  await sleep(300);
  const [lx, ly] = await centreOf(page, '#touch .touch-stick');
  await f.put(1, lx, ly);
  await sleep(100);
  await f.put(1, lx + reach, ly - reach);  // up and right at once
  await sleep(300);
  await shot('play-landscape');
  await f.lift(1);
  // A 4:3 tablet: no bars beside the picture, the controls over its edges.
  await page.setViewport({ width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await sleep(300);
  await shot('play-tablet');
  assert.strictEqual(await page.$eval('#touch', (e) => e.dataset.place), 'over', 'on a 4:3 tablet the controls lie over the picture');
  await phone(false);
  await sleep(300);
  await sleep(150);
  const diagonal = (await bytes()).slice(-8);
  const pairs = (b) => [b[1], b[3]].sort((x, y) => x - y);  // after their E0 prefixes
  assert.deepStrictEqual([pairs(diagonal.slice(0, 4)), pairs(diagonal.slice(4))], [[0x48, 0x4d], [0xc8, 0xcd]],
                         'up and right at once, then let go');
  const landscape = await controlBoxes(page);
  for (const b of landscape.boxes.filter((b) => !b.top)) assert(!overlaps(b, landscape.picture), `${b.name} beside the picture`);
  await tap('#touch [data-code="Escape"]');
  await waitFor(page, () => Module._web_shown_screen() === 3, 'the game-over page', 5000);
  await tap('#touch [data-code="KeyN"]');
  await waitFor(page, () => window.skylance.ended() !== null, 'Quit to end the program', 5000);
  const [hashes, keyLog, ended] = await page.evaluate(() =>
    [window.skylance.frameHashes(), window.skylance.keyLog(), window.skylance.ended()]);
  await page.close();
  assert.strictEqual(ended.status, 0, 'Quit ends the program as N does');
  const run = compareWithRunner(args, 'touch', hashes, keyLog);
  const downs = run.script.filter((l) => / down /.test(l)).map((l) => l.split(' ')[2]);
  for (const k of ['enter', 'up', 'down', 'left', 'right', 'space', 'escape', '0x31']) {
    assert(downs.includes(k), `the game received ${k} from the touch controls`);
  }
  assert(Math.max(...run.xs) > run.xs[0] && Math.min(...run.ys) < run.ys[0] && Math.min(...run.xs) < Math.max(...run.xs),
         'the craft moved');
  console.log(`touch alone (390x844 at 3 device pixels a pixel, then 844x390): ${run.script.length} key events from ` +
              `the on-screen controls; ${hashes.length} presentations equal to the runner's; the craft's x ` +
              `${Math.min(...run.xs)}..${Math.max(...run.xs)}, y ${Math.min(...run.ys)}..${Math.max(...run.ys)}; ` +
              `Fire slid off and the page hidden let go; screenshots ${shots.map((s) => path.basename(s)).join(', ')}`);
}

// The frame rows the page's score marks may cover: the best above the
// title's picture, the score line and "NEW BEST" under the game-over texts.
const kMarkRows = { title: [4, 21], play: null, gameover: [158, 190] };

// Pixels of the shot's picture (at rect) that differ from the runner's
// 320x200 frame, sampled at each frame pixel's middle; the frame rows
// skip[0] to skip[1] left out.
function pictureDiffers(shot, rect, expected, skip) {
  let differ = 0;
  for (let y = 0; y < 200; ++y) {
    if (skip && y >= skip[0] && y <= skip[1]) continue;
    for (let x = 0; x < 320; ++x) {
      const sx = rect.x + Math.floor((x + 0.5) * rect.w / 320);
      const sy = rect.y + Math.floor((y + 0.5) * rect.h / 200);
      const i = (sy * shot.width + sx) * 4;
      const j = (y * 320 + x) * 4;
      if (shot.data[i] !== expected.data[j] || shot.data[i + 1] !== expected.data[j + 1] ||
          shot.data[i + 2] !== expected.data[j + 2]) ++differ;
    }
  }
  return differ;
}

// Pixels of pure white and pure black (the marks' colours) in the frame
// rows `rows` of the shot's picture.
function markPixels(shot, rect, rows) {
  let white = 0;
  let black = 0;
  const y0 = rect.y + Math.floor(rows[0] * rect.h / 200);
  const y1 = rect.y + Math.ceil((rows[1] + 1) * rect.h / 200);
  for (let y = y0; y < y1; ++y) {
    for (let x = rect.x; x < rect.x + rect.w; ++x) {
      const i = (y * shot.width + x) * 4;
      const sum = shot.data[i] + shot.data[i + 1] + shot.data[i + 2];
      if (sum === 765) ++white;
      if (sum === 0) ++black;
    }
  }
  return { white, black };
}

// Screenshots of held presentations, scaled back, against the runner's
// pictures: drawn through WebGL, and through the 2D canvas (gl=0, the
// fallback where there is no WebGL).
async function screenshots(browser, server, args) {
  const shots = { title: 3, play: 120, gameover: 212 };
  const dumps = path.join(args.work, 'dumps');
  runRunner(args, 'dumps', ['--dump', dumps, '--dump-at', Object.values(shots).join(',')], kScript);
  for (const [way, gl, [what, n]] of [['WebGL', '1', ['title', shots.title]], ['WebGL', '1', ['play', shots.play]],
                                       ['WebGL', '1', ['gameover', shots.gameover]], ['2D canvas', '0', ['play', shots.play]],
                                       ['2D canvas', '0', ['gameover', shots.gameover]]]) {
    const expected = readPng(path.join(dumps, String(n).padStart(6, '0') + '.png'));
    const page = await openPage(browser, urlOf(server),
                                { seed: String(kSeed), keys: kScript, fast: '1', hold: String(n), gl });
    await waitFor(page, () => window.skylance.held(), `presentation ${n}`, 30000);
    assert.strictEqual(await page.evaluate(() => window.skylance.picturePath()), way, `the picture through ${way}`);
    // A key press starts the sound (the game itself takes its keys from the
    // script), so that the hint goes; the fullscreen button hides by itself.
    await page.keyboard.press('ShiftLeft');
    await waitFor(page, () => document.getElementById('sound-hint').hidden &&
                  getComputedStyle(document.getElementById('corner')).opacity === '0', 'the page to clear', 5000);
    // Two window sizes, and a screen of 1.5 device pixels to the CSS pixel.
    for (const size of [[960, 720, 1], [1111, 607, 1], [700, 500, 1.5]]) {
      await page.setViewport({ width: size[0], height: size[1], deviceScaleFactor: size[2] });
      await waitFor(page, (w) => { const r = window.skylance.shownRect(); return r && r.canvasW === w; },
                    'the new size', 5000, Math.round(size[0] * size[2]));
      await sleep(150);  // a refresh or two to draw at the new size
      const file = path.join(args.work, `page-${what}-${gl === '1' ? 'gl' : '2d'}-${size[0]}x${size[1]}` +
                             `${size[2] === 1 ? '' : '@' + size[2]}.png`);
      await page.screenshot({ path: file });
      const rect = await page.evaluate(() => window.skylance.shownRect());
      const shot = readPng(file);
      // 4:3, centred, black around.
      assert(Math.abs(rect.w * 3 - rect.h * 4) <= 4 && rect.x * 2 + rect.w - shot.width <= 1, 'a centred 4:3 picture');
      const black = (x, y) => { const i = (y * shot.width + x) * 4; return shot.data[i] + shot.data[i + 1] + shot.data[i + 2] === 0; };
      if (rect.x > 0) assert(black(0, shot.height >> 1) && black(shot.width - 1, shot.height >> 1), 'black bars');
      if (rect.y > 0) assert(black(shot.width >> 1, 0) && black(shot.width >> 1, shot.height - 1), 'black bars');
      // The rows of the page's own score marks (title and game-over screen) aside.
      const skip = kMarkRows[what];
      const differ = pictureDiffers(shot, rect, expected, skip);
      const compared = 320 * (200 - (skip ? skip[1] - skip[0] + 1 : 0));
      console.log(`screenshot ${what} (presentation ${n}, ${way}) at ${size[0]}x${size[1]}, ${size[2]} device pixels a pixel: ` +
                  `picture ${rect.w}x${rect.h} at ` +
                  `(${rect.x},${rect.y}), ${differ} of ${compared} pixels (the marks' rows aside) differ from the runner's (${file})`);
      assert.strictEqual(differ, 0, 'the page shows the runner\'s picture');
    }
    await page.close();
  }
}

// The runs kept in the page: a scripted run that scores is kept in the
// browser's storage and still there after a reload; the store keeps the
// last 100 runs and every record (old runs put in it); the title shows its
// best, the same as the "Best runs" list's first; the game-over screen
// shows the score line over the runner's picture (two sizes), every frame
// the runner's; a run deleted from the list is gone from the storage and
// from the screen. In a browser context of its own (a storage of its own).
async function bestRuns(browser, server, args) {
  const context = await browser.createBrowserContext();
  try {
    const trace = runRunner(args, 'best-runs', [], kScript);
    const score = trace[trace.length - 1].score;
    const overAt = trace.findIndex((t) => t.screen === 'gameover');
    assert(score > 0 && overAt > 0, 'the scripted run scores and reaches the game-over screen');
    const dumps = path.join(args.work, 'best-runs-dumps');
    runRunner(args, 'best-runs-dumps', ['--dump', dumps, '--dump-at', `3,${overAt}`], kScript);

    const open = async (settings, size, query) => {
      const page = await context.newPage();
      page.on('pageerror', (e) => console.log('  page error:', e.message));
      await page.setViewport({ width: size ? size[0] : 960, height: size ? size[1] : 720, deviceScaleFactor: 1 });
      await page.evaluateOnNewDocument((s) => { window.skylanceSettings = s; }, settings);
      await page.goto(urlOf(server, query), { waitUntil: 'load' });
      return page;
    };
    const stored = (page) => page.evaluate(() => window.SkylanceBestRuns.stored());

    // A first run: nothing kept before it, so its game over is a new best.
    let page = await open({ seed: String(kSeed), keys: kScript, fast: '1' });
    await waitFor(page, () => window.skylance.ended() !== null, 'the first run to end', 60000);
    assertSameFrames(await page.evaluate(() => window.skylance.frameHashes()), trace.map((t) => t.frame),
                     'a kept run');
    assert.deepStrictEqual(await page.evaluate(() => window.skylance.marks()), [`SCORE ${score}   BEST ${score}`, 'NEW BEST'],
                           'the first run\'s game over: a new best');
    let runs = await stored(page);
    assert.strictEqual(runs.length, 1, 'one run kept');
    assert(runs[0].complete && runs[0].best === score, `the run kept with its score ${score}: ${JSON.stringify(runs)}`);
    const firstId = runs[0].id;
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, () => window.skylance.ended() !== null, 'the second run to end', 60000);
    assert.deepStrictEqual(await page.evaluate(() => window.skylance.marks()), [`SCORE ${score}   BEST ${score}`],
                           'the same score again beats nothing');
    runs = await stored(page);
    assert(runs.some((r) => r.id === firstId), 'the first run survives a reload');
    assert.strictEqual(runs.length, 2, 'both runs kept');
    // 101 older runs of other data files put in the store: the first scored 5, the rest nothing.
    // The next run kept applies the rule to all 104: the last 100 stay and every run that beat
    // all before it (the first of the old ones and the first real one).
    await page.evaluate(() => new Promise((resolve, reject) => {
      const r = indexedDB.open('skylance', 1);
      r.onsuccess = () => {
        const t = r.result.transaction('runs', 'readwrite');
        for (let id = 1; id <= 101; ++id) {
          t.objectStore('runs').put({ id, name: 'old', data: 'other', best: id === 1 ? 5 : 0, presentations: 30,
                                      complete: true, text: '' });
        }
        t.oncomplete = () => { r.result.close(); resolve(); };
        t.onerror = () => reject(t.error);
      };
      r.onerror = () => reject(r.error);
    }));
    await page.close();

    // The game-over screen at two sizes: the score line, the picture and the frames the runner's.
    const expectedOver = readPng(path.join(dumps, String(overAt).padStart(6, '0') + '.png'));
    const expectedTitle = readPng(path.join(dumps, '000003.png'));
    for (const [what, n, expected, rows, marks] of [
      ['gameover', overAt, expectedOver, [160, 174], [`SCORE ${score}   BEST ${score}`]],
      ['title', 3, expectedTitle, [5, 20], [`BEST ${score}`]]]) {
      page = await open({ seed: String(kSeed), keys: kScript, fast: '1', hold: String(n) });
      await waitFor(page, () => window.skylance.held(), `presentation ${n}`, 30000);
      assert.deepStrictEqual(await page.evaluate(() => window.skylance.marks()), marks, `the marks on the ${what} screen`);
      await page.keyboard.press('ShiftLeft');  // the sound starts and its hint goes (the script plays the game)
      await waitFor(page, () => document.getElementById('sound-hint').hidden, 'the sound hint to go', 5000);
      assertSameFrames(await page.evaluate(() => window.skylance.frameHashes()),
                       trace.slice(0, n + 1).map((t) => t.frame), `the frames up to the ${what} screen`);
      for (const size of [[960, 720], [1280, 600]]) {
        await page.setViewport({ width: size[0], height: size[1], deviceScaleFactor: 1 });
        await waitFor(page, (w) => { const r = window.skylance.shownRect(); return r && r.canvasW === w; },
                      'the new size', 5000, size[0]);
        await sleep(150);
        await waitFor(page, () => getComputedStyle(document.getElementById('replays')).opacity === '0',
                      'the buttons to hide', 5000);
        const file = path.join(args.work, `page-best-${what}-${size[0]}x${size[1]}.png`);
        await page.screenshot({ path: file });
        const rect = await page.evaluate(() => window.skylance.shownRect());
        const shot = readPng(file);
        const differ = pictureDiffers(shot, rect, expected, kMarkRows[what]);
        const { white, black } = markPixels(shot, rect, rows);
        console.log(`best runs: ${what} at ${size[0]}x${size[1]}: "${marks.join('", "')}" ` +
                    `(${white} white, ${black} black pixels in its rows), ${differ} of the other pixels differ (${file})`);
        assert.strictEqual(differ, 0, `the ${what} picture around the marks is the runner's`);
        assert(white > 200 && black > 1000, `the mark is drawn on the ${what} screen`);
      }
      // The list agrees with the best on screen.
      const listed = await page.evaluate(() => window.SkylanceBestRuns.listed());
      assert.strictEqual(listed[0].best, score, 'the list\'s best is the one on screen');
      await page.close();
    }

    // The list in the page, and a run deleted from it.
    page = await open({ seed: String(kSeed), keys: kScript, fast: '1', hold: '3' });
    await waitFor(page, () => window.skylance.held(), 'the title', 30000);
    runs = await stored(page);
    const old = runs.filter((r) => r.data === 'other').map((r) => r.id);
    assert.deepStrictEqual(old, [1, ...Array.from({ length: 97 }, (_, i) => i + 5)],
                           'the old runs kept by the rule: the record and the last ones');
    runs = runs.filter((r) => r.data !== 'other');
    // The run held on its game-over screen was kept as it stood there: cut short, with its score.
    assert(runs.length === 3 && runs.filter((r) => !r.complete).length === 1 && runs.every((r) => r.best === score),
           `the held run kept as it stood: ${JSON.stringify(runs)}`);
    await page.click('#best-runs-button');
    const rows = await page.$$eval('#best-runs-list li', (lis) => lis.map((li) => li.textContent));
    console.log(`best runs: the list shows ${JSON.stringify(rows)}`);
    await page.screenshot({ path: path.join(args.work, 'page-best-list.png') });
    assert.strictEqual(rows.length, 3, 'the three runs listed');
    assert.strictEqual(rows.filter((r) => r.includes('cut short')).length, 1, 'the held run listed as cut short');
    assert(rows.every((r) => r.startsWith(`${rows.indexOf(r) + 1}.  ${score}  `) && r.includes('Watch') &&
                              r.includes('Download') && r.includes('Delete')), 'each row: rank, score, its buttons');
    // Watch: the page starts afresh playing the run, frame for frame, marked, and keeps nothing new,
    // from an address with settings of its own (a seed of its own): left aside for the replay, and said.
    await page.close();
    page = await open({}, null, '?seed=3');
    await waitFor(page, () => window.skylance.presentations() > 3, 'the title', 30000);
    await page.click('#best-runs-button');
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#best-runs-list li button:nth-of-type(1)')]);
    await waitFor(page, () => window.skylance.presentations() > 3 || !document.getElementById('message').hidden,
                  'the watched run to start', 30000);
    const [noteSays, watchedAt] = await page.evaluate(() => [!document.getElementById('note').hidden &&
      document.getElementById('note').textContent, window.location.search]);
    console.log(`best runs: Watch at ${watchedAt}: the page says "${noteSays}"`);
    assert(watchedAt === '?seed=3' && /settings \(seed\) are left aside/.test(noteSays || ''),
           'the address\'s settings are left aside for the watched run, and said');
    await waitFor(page, () => window.skylance.ended() !== null, 'the watched run to end', 60000);
    assertSameFrames(await page.evaluate(() => window.skylance.frameHashes()), trace.map((t) => t.frame), 'a watched run');
    assert.deepStrictEqual(await page.evaluate(() => window.skylance.marks()), [`SCORE ${score}   BEST ${score}`, 'REPLAY'],
                           'the watched run\'s game-over screen');
    assert.strictEqual((await stored(page)).length, 101, 'a watched run is not kept again');
    await page.close();
    page = await open({ seed: String(kSeed), keys: kScript, fast: '1', hold: '3' });
    await waitFor(page, () => window.skylance.held(), 'the title', 30000);
    await page.click('#best-runs-button');
    const deleted = await page.$eval('#best-runs-list li', (li) => Number(li.dataset.id));
    await page.click('#best-runs-list li button:nth-of-type(3)');
    await page.evaluate(() => window.SkylanceBestRuns.settled());
    runs = (await stored(page)).filter((r) => r.data !== 'other');
    assert(!runs.some((r) => r.id === deleted) && runs.length === 2, 'the deleted run is gone from the storage');
    assert.strictEqual((await page.$$('#best-runs-list li')).length, 2, 'and from the list');
    assert.deepStrictEqual(await page.evaluate(() => window.skylance.marks()), [`BEST ${score}`], 'the others\' best');
    // With none left, no best on the title.
    for (let i = 0; i < 2; ++i) {
      await page.click('#best-runs-list li button:nth-of-type(3)');
      await page.evaluate(() => window.SkylanceBestRuns.settled());
    }
    assert.strictEqual((await stored(page)).filter((r) => r.data !== 'other').length, 0, 'every run deleted');
    await waitFor(page, () => window.skylance.marks().length === 0, 'the best to leave the title', 5000);
    await page.close();
  } finally {
    await context.close();
  }
}

// A web folder whose data lacks mugi.pcx.
async function missingFile(browser, args) {
  const folder = path.join(args.work, 'web-missing');
  const data = path.join(args.work, 'data-missing');
  fs.mkdirSync(folder, { recursive: true });
  fs.mkdirSync(data, { recursive: true });
  for (const f of fs.readdirSync(args.web)) fs.copyFileSync(path.join(args.web, f), path.join(folder, f));
  for (const f of fs.readdirSync(args.data)) {
    if (f !== 'mugi.pcx') fs.copyFileSync(path.join(args.data, f), path.join(data, f));
  }
  const packed = childProcess.spawnSync('python3', [args.packager, path.join(folder, 'skylance.data'),
    '--preload', data + '@/', '--js-output=' + path.join(folder, 'skylance-data.js')], { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(packed.status, 0, packed.stderr);
  const server = await serve(fs.realpathSync(folder));
  try {
    const page = await openPage(browser, urlOf(server));
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await waitFor(page, () => window.skylance.ended() !== null, 'the program to end', 20000);
    const text = await page.$eval('#message-text', (e) => e.textContent);
    const visible = await page.$eval('#message', (e) => !e.hidden);
    await page.screenshot({ path: path.join(args.work, 'page-missing-file.png') });
    await page.close();
    console.log(`missing data file: the page says "${text}"`);
    assert(visible && text.startsWith('mugi.pcx: '), 'the message names the missing file');
    // The console has the line the window build prints on its standard error.
    assert(errors.includes('skylance: ' + text), `the console says "skylance: ${text}": ${JSON.stringify(errors)}`);

    // Without its data package the page says so instead of staying black
    // (in a browser of its own: the first one keeps an offline copy).
    fs.unlinkSync(path.join(folder, 'skylance.data'));
    const fresh = await browser.createBrowserContext();
    const bare = await openPage(fresh, urlOf(server));
    await waitFor(bare, () => window.skylance.ended() !== null, 'the page to give up', 20000);
    const said = await bare.$eval('#message-text', (e) => e.textContent);
    console.log(`missing data package: the page says "${said}"`);
    assert(said.startsWith('A file of the game, skylance.data, could not be loaded'), 'a page without its data says so');
    await bare.close();
    // (Its service worker, failing to keep the missing file, may be going as the context
    // closes: the driver then loses a session of it, which says nothing about the page.)
    await fresh.close().catch((e) => {
      if (!/Session with given id not found/.test(e.message)) throw e;
    });
  } finally {
    server.close();
  }
}

// The runner's frames for a replay file.
function runReplay(args, name, text) {
  const file = path.join(args.work, name + '.replay');
  fs.writeFileSync(file, text);
  const trace = path.join(args.work, name + '.jsonl');
  const result = childProcess.spawnSync(args.runner, ['--data', args.data, '--replay', file, '--trace', trace],
    { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(result.status, 0, `skylance-run --replay ${file} failed: ${result.stderr}`);
  const frames = fs.readFileSync(trace, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  return { file, frames, stdout: result.stdout };
}

function assertSameFrames(page, runner, what) {
  const at = firstDifference(page, runner);
  assert.strictEqual(at, -1, `${what}: presentation ${at} differs: page ${page[at]}, runner ${runner[at]}`);
}

// Plays a short game with real keys in `page` (Enter, then `shots` shots
// flying right), ends it (Escape) and the program (N); gives what
// `whilePlaying` gave just before the end.
async function playAndEnd(page, shots = 8, whilePlaying = async () => null) {
  await waitFor(page, () => window.skylance.presentations() > 5, 'the title page', 10000);
  await page.keyboard.press('Enter');
  await sleep(300);
  await page.keyboard.down('ArrowRight');
  for (let i = 0; i < shots; ++i) {
    await page.keyboard.press('Space');
    await sleep(120);
  }
  await page.keyboard.up('ArrowRight');
  const seen = await whilePlaying();
  await page.keyboard.press('Escape');  // the game ends
  await sleep(500);
  await page.keyboard.press('KeyN');  // and the program
  await waitFor(page, () => window.skylance.ended() !== null, 'the run to end', 10000);
  return seen;
}

// Replays: a run played by real keys and saved by the page is the runner's
// run of that replay, frame for frame, scores and length; a replay given to
// the page, its bytes inside frames (N.W), plays as the runner plays it and
// keeps the keyboard from the game (Escape ends it); replays that cannot be
// played are named in the page and start no game.
async function replays(browser, server, args) {
  const page = await openPage(browser, urlOf(server, `?seed=${kSeed}`));
  const during = await playAndEnd(page, 5, () => page.evaluate(() => window.skylance.replayText()));
  // "Save replay" hands out the run (the test keeps the browser from downloading it).
  const [saved, linkName, hashes] = await page.evaluate(async () => {
    const link = document.getElementById('save-replay');
    link.addEventListener('click', (e) => e.preventDefault());
    link.click();
    const text = await (await fetch(link.href)).text();
    return [text, !link.hidden && link.textContent, window.skylance.frameHashes()];
  });
  await page.screenshot({ path: path.join(args.work, 'page-replay-saved.png') });
  await page.close();
  assert.strictEqual(linkName, 'Save replay', 'the page offers its run for download');
  const head = saved.split('\n')[0];
  assert(/^# Skylance replay version \S+ data [0-9a-f]{16} seed 7 scores \d+$/.test(head), `a replay header: ${head}`);
  assert(saved.endsWith(`# end ${hashes.length}\n`), 'the replay ends with its presentations');
  assert(during.startsWith(head.replace(/ scores.*/, '') + '\n') && !during.includes('# end'),
         'during the run: its replay so far, without scores or an end');
  const own = runReplay(args, 'page-run', saved);
  assertSameFrames(hashes, own.frames.map((t) => t.frame), 'the page\'s saved run');
  const scores = head.replace(/.* scores /, '');
  assert(own.stdout.includes(`scores ${scores}`), `the runner replays the scores ${scores}: ${own.stdout}`);
  console.log(`replay saved by the page: ${saved.trim().split('\n').length} lines, scores ${scores}; ` +
              `skylance-run --replay: ${own.frames.length} presentations, all ${hashes.length} equal to the page's`);

  // The scripted run's keys as a replay, each byte a frame early in that
  // frame's first wait (delivered at the presentation where it has none),
  // cut short after its last byte: given to the page as a chosen file.
  const inFrames = kScript.split('\n').filter((l) => /^\d+ /.test(l)).map((l) => {
    const n = Number(l.split(' ')[0]);
    return n > 0 ? `${n - 1}.1${l.slice(String(n).length)}` : l;
  });
  const given = head.replace(/ seed .*/, ` seed ${kSeed}`) + '\n' + inFrames.join('\n') + '\n';
  const runner = runReplay(args, 'given', given);
  const waited = inFrames.filter((l) => {
    const m = /^(\d+)\.1 /.exec(l);
    return m && runner.frames[Number(m[1])] && runner.frames[Number(m[1])].tones.length > 0;
  }).length;
  assert(waited > 0, 'some bytes of the replay arrive inside a sound cue\'s wait');
  // Chosen in a page opened with a seed and a key script of its own: those are left aside for it.
  const watch = await openPage(browser, urlOf(server, `?seed=3&keys=${encodeURIComponent('0 tap enter\n')}`), { fast: '1' });
  await waitFor(watch, () => window.skylance.presentations() > 0, 'the title page', 10000);
  const input = await watch.$('#replay-file');
  await Promise.all([watch.waitForNavigation({ waitUntil: 'load' }), input.uploadFile(runner.file)]);
  const chosenNote = await watch.evaluate(() => document.getElementById('note').textContent);
  assert(/settings \(seed, keys\) are left aside/.test(chosenNote), `the page says the settings are left aside: "${chosenNote}"`);
  for (const key of ['ArrowLeft', 'Space', 'Enter']) await watch.keyboard.press(key);  // not the game's now
  await waitFor(watch, () => window.skylance.ended() !== null, 'the replay to end', 60000);
  const [watched, watchedBytes, saveShown] = await watch.evaluate(() => [window.skylance.frameHashes(),
    window.skylance.keyLog().map(([, b]) => b), !document.getElementById('save-replay').hidden]);
  await watch.close();
  assertSameFrames(watched, runner.frames.map((t) => t.frame), 'the chosen replay');
  assert.strictEqual(watched.length, runner.frames.length, 'the replay ends where the runner\'s does');
  assert(!watchedBytes.includes(0x4b) && !saveShown, 'the keyboard is not the game\'s while a replay plays');
  console.log(`replay chosen in the page: ${watched.length} presentations equal to skylance-run --replay's, ` +
              `${waited} of its ${inFrames.length} bytes inside a sound cue's wait`);

  // The same replay by its address on the page's site, at the page's own
  // pace: its frames, until Escape ends it.
  const site = await serve(args.web, { 'given.replay': given });
  try {
    const ending = await openPage(browser, urlOf(site, '?replay=given.replay'));
    await waitFor(ending, () => window.skylance.presentations() > 40, 'the replay to play', 10000);
    await ending.keyboard.press('Escape');
    await waitFor(ending, () => window.skylance.ended() !== null, 'Escape to end the replay', 5000);
    const [fetched, ended] = await ending.evaluate(() => [window.skylance.frameHashes(), window.skylance.ended()]);
    await ending.close();
    assertSameFrames(fetched, runner.frames.slice(0, fetched.length).map((t) => t.frame), 'the fetched replay');
    assert(fetched.length < runner.frames.length && ended.status === 0, 'Escape ended the replay before its end');
    console.log(`replay by address: ${fetched.length} presentations equal to the runner's, then Escape: "${ended.message}"`);
  } finally {
    site.close();
  }

  // A damaged replay dropped on the page: named by its file and line, no game.
  const drop = await openPage(browser, urlOf(server));
  await waitFor(drop, () => window.skylance.presentations() > 0, 'the title page', 10000);
  await Promise.all([drop.waitForNavigation({ waitUntil: 'load' }), drop.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'dropped.replay', { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, given.replace(/\n(\d+)\.1 /, '\n$1.x '))]);
  await waitFor(drop, () => !document.getElementById('message').hidden, 'the message', 10000);
  const [dropSays, dropPresented] = await drop.evaluate(() =>
    [document.getElementById('message-text').textContent, window.skylance.presentations()]);
  await drop.close();
  console.log(`a damaged replay dropped on the page: "${dropSays}"`);
  assert(dropSays.startsWith('The replay dropped.replay, line ') && dropPresented === 0, 'a dropped replay is named');

  // Replays that cannot be played: named, and no game.
  const digest = /data ([0-9a-f]{16})/.exec(head)[1];
  const other = digest === '0123456789abcdef' ? 'fedcba9876543210' : '0123456789abcdef';
  for (const [query, start] of [
    [head.replace(/ scores.*/, '') + '\n6 0x1c\n7 0xzz\n', 'The replay from the address, line 3: '],
    [head.replace(digest, other) + '\n6 0x1c\n', 'The replay from the address was recorded by Skylance '],
    ['6 0x1c\n', 'The replay from the address, line 1: not a Skylance replay'],
    ['nothing-here.replay', 'The replay nothing-here.replay could not be fetched: the site answered 404'],
    ['http://example.invalid/a.replay', "The replay address 'http://example.invalid/a...' (31 characters) is not a file of this site"]]) {
    const bad = await openPage(browser, urlOf(server, '?replay=' + encodeURIComponent(query.startsWith('6') ? '#' + query : query)));
    await waitFor(bad, () => !document.getElementById('message').hidden, 'the message', 10000);
    const [text, presented] = await bad.evaluate(() =>
      [document.getElementById('message-text').textContent, window.skylance.presentations()]);
    await bad.close();
    console.log(`replay '${query.split('\n').slice(-2)[0]}...': the page says "${text}"`);
    assert(text.startsWith(start) && presented === 0, `a replay that cannot be played is named, no game: "${text}"`);
  }
}

// Offline: the page opened once from a server, the server gone, the page
// reloaded: it plays from its service worker's copy. Then a new build on
// the same address: the next visits run it, never a mix of the two (the
// page's script and the module of one build at every load).
async function offline(browser, args) {
  const stamp = path.join(__dirname, '..', '..', 'platform', 'web', 'stamp_worker.py');
  const template = path.join(__dirname, '..', '..', 'platform', 'web', 'page', 'skylance-sw.js');
  const copy = (name, marker) => {
    const folder = path.join(args.work, name);
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    for (const f of fs.readdirSync(args.web)) fs.copyFileSync(path.join(args.web, f), path.join(folder, f));
    if (marker) {  // a build of its own: its page script and its module say so, and its worker is named anew
      fs.appendFileSync(path.join(folder, 'skylance-page.js'), `\nwindow.pageBuild = '${marker}';\n`);
      fs.appendFileSync(path.join(folder, 'skylance.js'), `\nwindow.moduleBuild = '${marker}';\n`);
      const stamped = childProcess.spawnSync('python3', [stamp, template, folder], { encoding: 'utf8', timeout: 30000 });
      assert.strictEqual(stamped.status, 0, stamped.stderr);
    }
    return fs.realpathSync(folder);
  };
  const context = await browser.createBrowserContext();
  let server = await serve(copy('web-old', 'old'));
  const port = server.address().port;
  const stop = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(resolve);
  });
  const again = async (folder) => {
    server = http.createServer(handler(folder));
    await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  };
  const url = `http://127.0.0.1:${port}/index.html?seed=${kSeed}`;
  const builds = () => page.evaluate(() => [window.pageBuild, window.moduleBuild]);
  const caches = () => page.evaluate(async () => (await window.caches.keys()).sort());
  const plays = async (what) => {
    await waitFor(page, () => window.skylance.presentations() > 10, what, 10000);
  };
  const page = await context.newPage();
  const seen = [];
  try {
    await page.goto(url, { waitUntil: 'load' });
    await plays('the title page');
    await waitFor(page, async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null,
                  'the service worker to take the page', 10000);
    const kept = await caches();
    seen.push(`opened: ${JSON.stringify(await builds())}, cache ${kept.join(', ')}`);
    await stop();

    await page.reload({ waitUntil: 'load' });
    await plays('the page to play with the server gone');
    await page.keyboard.press('Enter');
    await waitFor(page, () => Module._web_shown_screen() === 2, 'a game to start offline', 5000);
    const offlineBuild = await builds();
    assert.deepStrictEqual(offlineBuild, ['old', 'old'], 'offline: the build kept');
    const fetched = await page.evaluate(() => fetch('skylance.wasm').then((r) => r.ok, () => false));
    seen.push(`server stopped, reloaded: plays (a game started), ${JSON.stringify(offlineBuild)}, the module from ` +
              `the worker's copy: ${fetched}`);

    await again(copy('web-new', 'new'));
    await page.reload({ waitUntil: 'load' });  // the old build still, while the new worker gets its files
    await plays('the page on the new server');
    const during = await builds();
    assert(during[0] === during[1], `one build at a time: ${JSON.stringify(during)}`);
    await waitFor(page, async (old) => {
      const names = await window.caches.keys();
      return names.length === 1 && !names.includes(old);
    }, 'the new build\'s worker to take over', 15000, kept[0]);
    await page.reload({ waitUntil: 'load' });
    await plays('the new build');
    const after = await builds();
    const newCache = await caches();
    assert.deepStrictEqual(after, ['new', 'new'], 'the new build runs, page script and module');
    seen.push(`a new build served: the next load ${JSON.stringify(during)}, then ${JSON.stringify(after)}, ` +
              `cache ${newCache.join(', ')} (the old one gone)`);
  } finally {
    await page.close();
    await context.close();
    await stop();
  }
  console.log('offline:\n  ' + seen.join('\n  '));
}

// Every message a player can meet before the game runs, read back: in
// plain words, with "Start again", and no sound hint under it.
async function messages(browser, args) {
  const folder = (name, change) => {
    const dir = path.join(args.work, name);
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    for (const f of fs.readdirSync(args.web)) fs.copyFileSync(path.join(args.web, f), path.join(dir, f));
    change(dir);
    return fs.realpathSync(dir);
  };
  const noModule = await serve(folder('web-no-module', (d) => fs.unlinkSync(path.join(d, 'skylance.wasm'))));
  const damaged = await serve(folder('web-damaged-module', (d) => {
    const wasm = path.join(d, 'skylance.wasm');
    fs.writeFileSync(wasm, fs.readFileSync(wasm).subarray(0, 5000));
  }));
  const whole = await serve(args.web);
  // Every file of the first load cut short (the data package as the issue
  // found it, at 40000 bytes; the rest at half), and the data's loader and
  // the style sheet missing: each named in the same plain words.
  const html = fs.readFileSync(path.join(args.web, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script src="([^"]+)"/g)].map((m) => m[1]).concat(['skylance-data.js', 'skylance.js']);
  const broken = [['skylance.data', 'cut short', (f) => f.subarray(0, 40000)], ['skylance.wasm', 'cut short', (f) => f.subarray(0, f.length >> 1)],
    ...scripts.map((name) => [name, 'cut short', (f) => f.subarray(0, f.length >> 1)]),
    ['skylance-data.js', 'missing', null], ['skylance-touch.css', 'missing', null]];
  const brokenServers = [];
  for (const [name, how, cut] of broken) {
    brokenServers.push(await serve(folder(`web-${how.replace(' ', '-')}-${name}`, (d) => {
      const file = path.join(d, name);
      if (cut) fs.writeFileSync(file, cut(fs.readFileSync(file))); else fs.unlinkSync(file);
    })));
  }
  const noWasm = await puppeteer.launch({ executablePath: kChromium, headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--js-flags=--jitless'] });
  const cases = [
    ...broken.map(([name, how], i) => [`${name} ${how}`, browser, urlOf(brokenServers[i]),
      `A file of the game, ${name}, could not be loaded, or is damaged.`]),
    ['opened from disk', browser, 'file://' + path.join(args.web, 'index.html'), 'Skylance needs a web server: '],
    ['no module', browser, urlOf(noModule), 'A file of the game, skylance.wasm, could not be loaded, or is damaged.'],
    ['a damaged module', browser, urlOf(damaged), 'A file of the game, skylance.wasm, could not be loaded, or is damaged.'],
    ['no WebAssembly', noWasm, urlOf(whole), 'This browser cannot run Skylance: it has no WebAssembly'],
    ['a 60,000-digit seed', browser, urlOf(whole, '?seed=' + '1'.repeat(60000)),
     "The seed '111111111111111111111111...' (60000 bytes) is not a number"],
  ];
  try {
    for (const [what, where, url, start] of cases) {
      const context = await where.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
      await page.goto(url, { waitUntil: 'load' });
      await waitFor(page, () => !document.getElementById('message').hidden, `the message for ${what}`, 10000);
      const [text, hint, again, presented] = await page.evaluate(() => [
        document.getElementById('message-text').textContent, !document.getElementById('sound-hint').hidden,
        !document.getElementById('again').closest('[hidden]') && document.getElementById('again').textContent,
        window.skylance ? window.skylance.presentations() : 0]);  // (no page script: no game either)
      const file = path.join(args.work, `message-${what.replace(/[^a-z0-9]+/gi, '-')}.png`);
      await page.screenshot({ path: file });
      await context.close();
      console.log(`${what}: the page says "${text}" [${again}] (${path.basename(file)})`);
      assert(text.startsWith(start), `${what}: "${text}"`);
      assert(text.length < 300 && !hint && again === 'Start again' && presented === 0,
             `${what}: a short message, no sound hint, "Start again", no game`);
    }
  } finally {
    await noWasm.close();
    for (const s of [noModule, damaged, whole, ...brokenServers]) s.close();
  }
}

// On a slow line (40 KiB/s, 200 ms, no cache) the page shows how far the
// loading is, in bytes so far of the whole, instead of a black page.
async function slowLine(browser, server, args) {
  const page = await browser.newPage();
  await page.setBypassServiceWorker(true);  // no copy kept by a worker
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1 });
  const session = await page.target().createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  await session.send('Network.emulateNetworkConditions',
    { offline: false, latency: 200, downloadThroughput: 40 * 1024, uploadThroughput: 40 * 1024 });
  const opened = Date.now();
  const loading = page.goto(urlOf(server, `?seed=${kSeed}`)).catch(() => {});
  // Every half second for at most 8 s, until it shows bytes of a whole.
  const texts = [];
  const file = path.join(args.work, 'loading-slow-line.png');
  let m = null;
  for (let at = 1000; at <= 8000 && m === null; at += 500) {
    await sleep(at - (Date.now() - opened));
    const text = await page.evaluate(() => {
      const box = document.getElementById('loading');
      return box && !box.hidden ? box.querySelector('.loading-text').textContent : null;
    }).catch(() => null);
    texts.push(`${(at / 1000).toFixed(1)} s: ${text}`);
    m = /Loading: (\d+) KiB of (\d+) KiB/.exec(text || '');
    if (m) await page.screenshot({ path: file });
  }
  await page.close();
  await loading;
  console.log(`slow line (40 KiB/s, 200 ms): ${texts.join('; ')} (${path.basename(file)})`);
  assert(!texts[0].endsWith('null'), 'the loading display from the first second');
  assert(m && Number(m[1]) > 0 && Number(m[1]) < Number(m[2]), 'the bytes so far of the whole');
  // The whole is every file of the first load: the page, its style and scripts, the module and the data.
  const html = fs.readFileSync(path.join(args.web, 'index.html'), 'utf8');
  const first = new Set(['index.html', 'skylance-data.js', 'skylance.js', 'skylance.wasm', 'skylance.data',
    ...[...html.matchAll(/<(?:script src|link rel="stylesheet" href)="([^"]+)"/g)].map((f) => f[1])]);
  const bytes = [...first].reduce((n, f) => n + fs.statSync(path.join(args.web, f)).size, 0);
  assert.strictEqual(Number(m[2]), Math.round(bytes / 1024), `the whole is the first load's ${first.size} files`);
  console.log(`slow line: the whole, ${m[2]} KiB, is the ${first.size} files of the first load`);
}

// The page's buttons at three widths: none overlaps another, each is in
// the window; Tab reaches every one, each with a name.
async function layoutAndKeyboard(browser, server, args) {
  for (const width of [320, 390, 1280]) {
    const page = await openPage(browser, urlOf(server, `?seed=${kSeed}`), null, [width, Math.round(width * 0.75)]);
    await waitFor(page, () => window.skylance.presentations() > 3, 'the title page', 10000);
    const { boxes } = await controlBoxes(page);
    assert(boxes.length >= 3, `the buttons are there at ${width} px: ${JSON.stringify(boxes)}`);
    for (const b of boxes) assert(b.x >= 0 && b.x + b.w <= width + 0.5, `${b.name} inside the window at ${width} px`);
    for (let i = 0; i < boxes.length; ++i) {
      for (let j = i + 1; j < boxes.length; ++j) {
        assert(!overlaps(boxes[i], boxes[j]), `${boxes[i].name} and ${boxes[j].name} apart at ${width} px`);
      }
    }
    const file = path.join(args.work, `buttons-${width}.png`);
    await page.screenshot({ path: file });
    let reached = [];
    let back = [];
    let listSays = '';
    if (width === 1280) {
      const focused = () => page.evaluate(() => {
        const e = document.activeElement;
        if (e === document.body) return '(the page)';
        const label = e.closest('label');
        return (e.getAttribute('aria-label') || (label && label.textContent.trim()) || e.textContent.trim() ||
                e.title || e.tagName).trim();
      });
      const logLength = async () => (await page.evaluate(() => window.skylance.keyLog())).length;
      // Tab and Shift+Tab move the focus, and send the game nothing (nor its replay).
      await sleep(200);
      const before = await logLength();
      for (let i = 0; i < 6; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await focused());
      }
      await page.keyboard.down('ShiftLeft');
      for (let i = 0; i < 3; ++i) {
        await page.keyboard.press('Tab');
        back.push(await focused());
      }
      await page.keyboard.up('ShiftLeft');
      await sleep(300);
      const tabBytes = keyBytesSince(await page.evaluate(() => window.skylance.keyLog()), before);
      const replayLines = (await page.evaluate(() => window.skylance.replayText())).split('\n').filter((l) => /^\d/.test(l));
      assert.deepStrictEqual(tabBytes, [], 'Tab and Shift+Tab send the game no byte');
      assert.deepStrictEqual(replayLines, [], 'nor its replay');
      assert.deepStrictEqual(back, reached.slice(2, 5).reverse(), `Shift+Tab goes back: ${JSON.stringify(back)}`);
      reached = [...new Set(reached)];
      for (const name of ['Watch a replay', 'Save replay', 'Best runs', 'Fullscreen', 'Skylance']) {
        assert(reached.includes(name), `Tab reaches ${name}: ${JSON.stringify(reached)}`);
      }
      // Enter on a focused button presses it, and is not the game's: Best
      // runs opens its list and keeps the focus, so that Enter closes it
      // again; Escape closes it too, and is not the game's either.
      const log = await logLength();
      const isOpen = () => page.evaluate(() => !document.getElementById('best-runs').hidden);
      await page.focus('#best-runs-button');
      await page.keyboard.press('Enter');
      await sleep(200);
      const opened = [await isOpen(), await focused()];
      await page.keyboard.press('Enter');
      await sleep(200);
      const closedByEnter = !(await isOpen());
      await page.keyboard.press('Enter');
      await sleep(200);
      const openedAgain = await isOpen();
      await page.keyboard.press('Escape');
      await sleep(200);
      const closedByEscape = !(await isOpen());
      const since = keyBytesSince(await page.evaluate(() => window.skylance.keyLog()), log);
      assert.deepStrictEqual(opened, [true, 'Best runs'], 'Enter on Best runs opens the list and keeps the focus');
      assert(closedByEnter && openedAgain && closedByEscape, 'Enter closes the list, and opens it, and Escape closes it');
      assert.deepStrictEqual(since, [], 'none of those keys reach the game');
      // Opened with the mouse, the list closes when a game starts (Enter, the game's now).
      await page.click('#best-runs-button');
      await sleep(200);
      const openByMouse = await isOpen();
      await page.keyboard.press('Enter');
      await waitFor(page, () => Module._web_shown_screen() === 2, 'a game to start', 5000);
      await sleep(200);
      assert(openByMouse && !(await isOpen()), 'the list closes when a game starts');
      listSays = 'Best runs: Enter opens and closes it (the focus kept), Escape closes it, a game that starts closes it; ' +
                 'no byte to the game';
    }
    await page.close();
    console.log(`buttons at ${width} px: ${boxes.map((b) => `${b.name} ${Math.round(b.x)}..${Math.round(b.x + b.w)}`).join(', ')}` +
                `, none over another (${path.basename(file)})` +
                (reached.length ? `; Tab reaches ${reached.join(', ')}, Shift+Tab back ${back.join(', ')}, no byte to the game; ${listSays}` : ''));
  }
}

// The texts of the game's frames, in frame pixels [x0, y0, x1, y1): the
// title's name and "PRESS ENTER" (from its picture), the heads-up display
// and the score (up to 10 digits) in play, the game-over texts.
const kFrameTexts = {
  title: [[46, 128, 274, 168], [112, 177, 207, 190]],
  play: [[10, 9, 124, 18], [140, 8, 240, 22], [237, 7, 318, 16]],
  gameover: [[95, 78, 254, 149]],
};

// The marks the page draws over a held picture, in frame pixels: the shot's
// pixels (the page's controls hidden) of the marks' pure white or black
// where the runner's frame has no such colour near, a box for each band of
// rows (at any scale: a blend of two frame pixels is never pure white or black).
function markBoxes(shot, rect, expected) {
  const pure = (d, i, v) => d[i] === v && d[i + 1] === v && d[i + 2] === v;
  const rows = new Map();  // frame row -> [x0, x1)
  for (let sy = rect.y; sy < rect.y + rect.h; ++sy) {
    const y = Math.floor((sy - rect.y) * 200 / rect.h);
    for (let sx = rect.x; sx < rect.x + rect.w; ++sx) {
      const x = Math.floor((sx - rect.x) * 320 / rect.w);
      const i = (sy * shot.width + sx) * 4;
      for (const v of [0, 255]) {
        if (!pure(shot.data, i, v)) continue;
        let near = false;
        for (let dy = -1; dy <= 1 && !near; ++dy) {
          for (let dx = -1; dx <= 1 && !near; ++dx) {
            const fx = Math.min(319, Math.max(0, x + dx));
            const fy = Math.min(199, Math.max(0, y + dy));
            near = pure(expected.data, (fy * 320 + fx) * 4, v);
          }
        }
        if (near) continue;
        const r = rows.get(y) || [320, -1];
        rows.set(y, [Math.min(r[0], x), Math.max(r[1], x + 1)]);
      }
    }
  }
  const boxes = [];
  for (const y of [...rows.keys()].sort((a, b) => a - b)) {
    const [x0, x1] = rows.get(y);
    const last = boxes[boxes.length - 1];
    if (last && y <= last[3] + 2) {
      last[0] = Math.min(last[0], x0);
      last[2] = Math.max(last[2], x1);
      last[3] = y + 1;
    } else {
      boxes.push([x0, y, x1, y + 1]);
    }
  }
  return boxes.filter(([x0, y0, x1, y1]) => x1 - x0 >= 4 && y1 - y0 >= 4);  // a mark's glyphs, not a stray pixel
}

// No control of the page over a text of the picture or a mark, on a phone
// both ways, a 4:3 tablet and a 960x720 window, on the title (with a best
// kept), in play and on the game-over screen, the page's buttons shown (the
// mouse moved); the controls' rectangles measured against the frame's text
// boxes and the marks as drawn, and against the sound hint. The labels
// over the picture near opaque: readable over any strip.
async function controlsOffTexts(browser, server, args) {
  const shots = { title: 3, play: 120, gameover: 212 };
  const dumps = path.join(args.work, 'texts-dumps');
  runRunner(args, 'texts-dumps', ['--dump', dumps, '--dump-at', Object.values(shots).join(',')], kScript);
  // (One device pixel a pixel: the layout is the same at any ratio, and a
  // software-drawn canvas of 3 device pixels a pixel is slow to reach the game
  // over.) For each screen a page opened as the tablet (a touch screen from
  // the start: the controls and "tap for sound" shown) and turned into each
  // phone, and one opened as the window.
  const touchScreens = [['tablet 1024x768', { width: 1024, height: 768, deviceScaleFactor: 1, isMobile: true, hasTouch: true }],
    ['phone 390x844', { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true }],
    ['phone 844x390', { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true }]];
  const windows = [['960x720', { width: 960, height: 720, deviceScaleFactor: 1 }]];
  const context = await browser.createBrowserContext();
  const lines = [];
  try {
    // A run kept first: the title shows its best.
    const first = await context.newPage();
    await first.evaluateOnNewDocument((s) => { window.skylanceSettings = s; }, { seed: String(kSeed), keys: kScript, fast: '1' });
    await first.goto(urlOf(server), { waitUntil: 'load' });
    await waitFor(first, () => window.skylance.ended() !== null, 'the run to keep', 60000);
    await first.evaluate(() => window.SkylanceBestRuns.settled());
    await first.close();
    for (const [[what, n], devices] of Object.entries(shots).flatMap((shot) => [[shot, touchScreens], [shot, windows]])) {
      const page = await context.newPage();
      await page.setViewport(devices[0][1]);
      await page.evaluateOnNewDocument((s) => { window.skylanceSettings = s; },
                                       { seed: String(kSeed), keys: kScript, fast: '1', hold: String(n) });
      await page.goto(urlOf(server), { waitUntil: 'load' });
      await waitFor(page, () => window.skylance.held(), `presentation ${n}`, 30000);
      for (const [device, viewport] of devices) {
        await page.setViewport(viewport);
        await waitFor(page, (w) => { const r = window.skylance.shownRect(); return r && r.canvasW === w; },
                      'the new size', 5000, viewport.width);
        await sleep(300);  // drawn at the new size; the touch controls follow the screen within 100 ms
        const expected = readPng(path.join(dumps, String(n).padStart(6, '0') + '.png'));
        // The picture alone: the marks are where it differs from the runner's frame.
        await page.addStyleTag({ content: '#touch, #replays, #corner, #sound-hint, #note { visibility: hidden !important; }' });
        await sleep(100);
        const bare = path.join(args.work, `texts-${device.replace(/ /g, '-')}-${what}-bare.png`);
        await page.screenshot({ path: bare });
        const ratio = viewport.deviceScaleFactor;
        const canvas = await page.$eval('#screen', (c) => { const b = c.getBoundingClientRect(); return [b.x, b.y]; });
        const r = await page.evaluate(() => window.skylance.shownRect());
        const inShot = { x: Math.round(canvas[0] * ratio) + r.x, y: Math.round(canvas[1] * ratio) + r.y, w: r.w, h: r.h };
        const marks = markBoxes(readPng(bare), inShot, expected);
        await page.evaluate(() => { for (const s of document.querySelectorAll('style')) if (s.textContent.startsWith('#touch, #replays')) s.remove(); });
        await page.mouse.move(viewport.width / 2, viewport.height / 2);  // the page's buttons show (for 2 s)
        await page.mouse.move(viewport.width / 2 + 5, viewport.height / 2);
        await waitFor(page, () => getComputedStyle(document.getElementById('corner')).opacity === '1', 'the buttons', 5000);
        const { boxes, picture } = await controlBoxes(page);
        const [hint, looks] = await page.evaluate(() => {
          const h = document.getElementById('sound-hint');
          let box = null;
          if (!h.hidden && getComputedStyle(h).visibility !== 'hidden') {
            const range = document.createRange();
            range.selectNodeContents(h);
            const b = range.getBoundingClientRect();
            box = { x: b.x, y: b.y, w: b.width, h: b.height };
          }
          // How each labelled control looks: its opacity through the page, its background's alpha.
          const looks = [];
          for (const e of document.querySelectorAll('#touch button, #touch label, #replays label, #replays a, #corner button')) {
            if (e.closest('[hidden]') || getComputedStyle(e).display === 'none') continue;
            let opacity = 1;
            for (let a = e; a; a = a.parentElement) opacity *= Number(getComputedStyle(a).opacity);
            const m = /rgba?\(([^)]+)\)/.exec(getComputedStyle(e).backgroundColor);
            const parts = m ? m[1].split(',').map(Number) : [0, 0, 0, 0];
            const b = e.getBoundingClientRect();
            looks.push({ name: e.getAttribute('aria-label') || e.textContent.trim(), opacity,
                         alpha: parts.length > 3 ? parts[3] : 1, x: b.x, y: b.y, w: b.width, h: b.height });
          }
          return [box, looks];
        });
        const file = path.join(args.work, `texts-${device.replace(/ /g, '-')}-${what}.png`);
        await page.screenshot({ path: file });
        const texts = [...kFrameTexts[what].map((t) => ['text', t]), ...marks.map((m) => ['mark', m])].map(([kind, [x0, y0, x1, y1]]) => ({
          name: `${kind} ${x0},${y0}-${x1},${y1}`, x: picture.x + x0 * picture.w / 320, y: picture.y + y0 * picture.h / 200,
          w: (x1 - x0) * picture.w / 320, h: (y1 - y0) * picture.h / 200 }));
        if (hint) texts.push({ name: 'the sound hint', ...hint });
        assert(what !== 'play' || marks.length === 0, `${device}: no mark in play: ${JSON.stringify(marks)}`);
        assert(what === 'play' || marks.length > 0, `${device}: the marks on the ${what} screen are found`);
        for (const b of boxes) {
          for (const t of texts) assert(!overlaps(b, t), `${device}, ${what}: ${b.name} over ${t.name} (${path.basename(file)})`);
        }
        for (const l of looks.filter((l) => overlaps(l, picture))) {
          assert(l.opacity >= 0.95 && l.alpha >= 0.75,
                 `${device}, ${what}: "${l.name}" over the picture is readable (opacity ${l.opacity}, background ${l.alpha})`);
        }
        lines.push(`${device} ${what}: ${boxes.length} controls (${boxes.map((b) => b.name).join(', ')}) clear of ` +
                   `${texts.length} texts (${marks.length} marks${hint ? ', the sound hint' : ''}); labels over the picture ` +
                   `at opacity ${Math.min(1, ...looks.filter((l) => overlaps(l, picture)).map((l) => l.opacity))}, background ` +
                   `${Math.min(1, ...looks.filter((l) => overlaps(l, picture)).map((l) => l.alpha))} at least (${path.basename(file)})`);
      }
      await page.close();
    }
  } finally {
    await context.close();
  }
  console.log('controls off the texts:\n  ' + lines.join('\n  '));
}

// Settings from the address that cannot be used: a message, no game.
async function badSettings(browser, server) {
  for (const [query, start] of [['?seed=12ab', "The seed '12ab'"], ['?keys=' + encodeURIComponent('5 jump enter'),
                                 'Key script, line 1: ']]) {
    const page = await openPage(browser, urlOf(server, query));
    await waitFor(page, () => !document.getElementById('message').hidden, 'the message', 10000);
    const [text, presented] = await page.evaluate(() =>
      [document.getElementById('message-text').textContent, window.skylance.presentations()]);
    await page.close();
    console.log(`setting ${decodeURIComponent(query)}: the page says "${text}"`);
    assert(text.startsWith(start) && presented === 0, 'a bad setting is named and no game starts');
  }
}

function folderSize(folder) {
  let total = 0;
  const lines = [];
  for (const f of fs.readdirSync(folder).sort()) {
    const size = fs.statSync(path.join(folder, f)).size;
    total += size;
    lines.push(`  ${String(size).padStart(8)}  ${f}`);
  }
  console.log(`the web folder, ${total} bytes (${(total / 1024).toFixed(1)} KiB) in all:\n${lines.join('\n')}`);
  assert(total <= kMaxFolderBytes, `the whole folder is at most ${kMaxFolderBytes / 1024} KiB`);
  // The size the READMEs give is the folder's, within 5 %.
  for (const readme of ['README.md', 'platform/web/README.md']) {
    const text = fs.readFileSync(path.join(__dirname, '..', '..', readme), 'utf8');
    const said = /about (\d+) KiB in all/.exec(text);
    assert(said, `${readme} gives the page's size`);
    assert(Math.abs(Number(said[1]) * 1024 - total) <= total * 0.05,
           `${readme} says about ${said[1]} KiB in all; the folder holds ${(total / 1024).toFixed(0)} KiB`);
  }
  const moduleBytes = fs.statSync(path.join(folder, 'skylance.wasm')).size;
  assert(moduleBytes <= kMaxModuleBytes, `skylance.wasm is at most ${kMaxModuleBytes / 1024} KiB, not ${moduleBytes} bytes ` +
         '(what its bytes are: platform/web/README.md, "Size")');
}

// ---- the score server (server/): the page offers a finished run to the table;
// the table page shows it, and its link replays it as the runner does.
function startScores(args, extra) {
  const db = path.join(args.work, `scores-${Date.now()}.sqlite`);
  const child = childProcess.spawn(args.scores, ['--db', db, '--listen', '127.0.0.1:0', '--web', args.web,
    '--data', args.data, '--runner', args.runner, '--workers', '2', ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve({ child, port: Number(m[1]), log: () => log });
    });
    child.on('exit', (code) => reject(new Error(`skylance-scores ended (${code}): ${log}`)));
  });
}


async function submitted(page, name) {
  await waitFor(page, () => !document.getElementById('scores-panel').hidden, 'the offer to submit', 10000);
  await page.click('#scores-name', { clickCount: 3 });
  await page.type('#scores-name', name);
  await page.click('#scores-submit');
  await waitFor(page, () => /rank \d+/.test(document.getElementById('scores-status').textContent),
                'the rank the run got', 30000);
  return page.evaluate(() => document.getElementById('scores-status').textContent);
}

async function scoreServer(browser, staticServer, args) {
  // A plain static host offers nothing.
  const plain = await openPage(browser, urlOf(staticServer, `?seed=${kSeed}`));
  await playAndEnd(plain);
  await sleep(500);
  assert(await plain.evaluate(() => document.getElementById('scores-panel').hidden &&
                                    document.getElementById('scores-file-label').hidden),
         'a static host offers no score table');
  await plain.close();

  const scores = await startScores(args, []);
  try {
    const base = `http://127.0.0.1:${scores.port}`;
    const page = await openPage(browser, `${base}/?seed=${kSeed}`);
    await playAndEnd(page);
    const name = '<i>Ace</i>';
    const said = await submitted(page, name);
    assert(/^In the table: rank 1 with \d+ \(the score table\)$/.test(said), `the page says: ${said}`);
    await page.screenshot({ path: path.join(args.work, 'score-submitted.png') });
    const [text, hashes] = await page.evaluate(() => [window.skylance.replayText(), window.skylance.frameHashes()]);
    await page.close();

    const table = await openPage(browser, `${base}/scores`, null, [900, 500]);
    const row = await table.evaluate(() => [...document.querySelectorAll('tr')].slice(1).map((tr) =>
      [...tr.querySelectorAll('td')].map((td) => td.textContent).concat(tr.querySelector('a').getAttribute('href'))));
    await table.screenshot({ path: path.join(args.work, 'score-table.png') });
    assert.strictEqual(row.length, 1, `one entry: ${JSON.stringify(row)}`);
    const score = /scores (\d+)/.exec(text.split('\n')[0])[1];
    assert.deepStrictEqual(row[0].slice(0, 3), ['1', name, score], 'rank, name (as text), score');
    assert(/^\/\?replay=\/runs\/[0-9a-f]{16}\.replay$/.test(row[0][6]), `the link: ${row[0][6]}`);
    await Promise.all([table.waitForNavigation({ waitUntil: 'load' }), table.click('a[href^="/?replay="]')]);
    await waitFor(table, () => window.skylance.ended() !== null, 'the run replayed from the table', 60000);
    const replayed = await table.evaluate(() => window.skylance.frameHashes());
    await table.close();
    const stored = await (await fetch(base + row[0][6].replace('/?replay=', ''))).text();
    const runner = runReplay(args, 'table-run', stored);
    assertSameFrames(replayed, runner.frames.map((t) => t.frame), 'the run opened from the table');
    assertSameFrames(hashes, replayed, 'the run as played and as replayed from the table');

    // A replay file chosen from disk: the same run, already in the table.
    const chooser = await openPage(browser, `${base}/?fast=1`);
    await waitFor(chooser, () => !document.getElementById('scores-file-label').hidden, 'the file offer', 10000);
    const file = path.join(args.work, 'chosen.replay');
    fs.writeFileSync(file, text);
    await (await chooser.$('#scores-file')).uploadFile(file);
    const again = await submitted(chooser, 'Ace');
    assert(/^Already in the table: rank 1/.test(again), `the page says: ${again}`);
    await chooser.close();
    console.log(`score server: a run of ${hashes.length} presentations submitted (rank 1, ${score} points); ` +
                `the table's link replays all ${replayed.length} frames as the runner does; a chosen file too`);
  } finally {
    scores.child.kill('SIGTERM');
  }

  // Issued seeds: the page asks for one, and the run is ranked that way.
  const issuing = await startScores(args, ['--issued-seeds']);
  try {
    const page = await openPage(browser, `http://127.0.0.1:${issuing.port}/`);
    await playAndEnd(page);
    const said = await submitted(page, 'Seeded');
    assert(/^In the table: rank 1/.test(said), `the page says: ${said}`);
    await page.close();
    const runs = await (await fetch(`http://127.0.0.1:${issuing.port}/api/runs`)).json();
    assert.strictEqual(runs.runs[0].issued_seed, true, 'ranked on a seed the server issued');
  } finally {
    issuing.child.kill('SIGTERM');
  }
}

async function main() {
  const args = parseArgs();
  args.web = fs.realpathSync(args.web);
  const timer = setTimeout(() => {
    console.error('web tests: still running after ' + kOverallTimeoutMs / 1000 + ' s; stopped');
    process.exit(1);
  }, kOverallTimeoutMs);
  folderSize(args.web);
  const server = await serve(args.web);
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    // --disable-dev-shm-usage: containers often have a small /dev/shm.
    // --enable-unsafe-swiftshader: WebGL without a GPU (software), for our own page only.
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required', '--mute-audio',
           '--enable-unsafe-swiftshader'],
  });
  let failed = 0;
  for (const [name, check] of [['scripted run', () => scriptedRun(browser, server, args)],
                               ['real keys and pacing', () => realKeys(browser, server, args)],
                               ['pace in play', () => paceInPlay(browser, server, args)],
                               ['gamepad', () => gamepad(browser, server, args)],
                               ['sound without AudioWorklet', () => soundFallback(browser, server)],
                               ['sound rests', () => soundRests(browser, server)],
                               ['touch', () => touchOnly(browser, server, args)],
                               ['escape between games', () => escapeBetweenGames(browser, server)],
                               ['screenshots', () => screenshots(browser, server, args)],
                               ['missing data file', () => missingFile(browser, args)],
                               ['bad settings', () => badSettings(browser, server)],
                               ['offline', () => offline(browser, args)],
                               ['messages', () => messages(browser, args)],
                               ['buttons and keyboard', () => layoutAndKeyboard(browser, server, args)],
                               ['controls off the texts', () => controlsOffTexts(browser, server, args)],
                               ['slow line', () => slowLine(browser, server, args)],
                               ['key script in frames', () => scriptInFrames(browser, server, args)],
                               ['replays', () => replays(browser, server, args)],
                               ['best runs', () => bestRuns(browser, server, args)],
                               ['score server', () => scoreServer(browser, server, args)]]) {
    if (name === 'score server' && !args.scores) continue;  // built with the server only
    if (args.only && args.only !== name) continue;
    try {
      try {
        await check();
      } catch (e) {
        // The browser's own DevTools session lost (not the page's doing,
        // seen under load): the check is run once more.
        if (!String(e.message).startsWith('Protocol error')) throw e;
        console.log(`${name}: the browser said "${e.message}": once more`);
        await check();
      }
      console.log(`ok: ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAILED: ${name}: ${e.message}`);
      if (process.env.SKYLANCE_WEB_TEST_STACKS) console.log(e.stack);
    }
  }
  await browser.close();
  server.close();
  clearTimeout(timer);
  console.log(failed ? `${failed} web checks failed (files in ${args.work})` : `every web check passed (files in ${args.work})`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error('web tests:', e);
  process.exit(1);
});
