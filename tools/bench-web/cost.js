// SPDX-License-Identifier: MIT
// The cost of the web page in play beside the window build's, in one run:
// CPU per process (Chromium's browser, renderer, GPU, audio and other
// processes; the window build's one process), as a share of one core over
// the same stretch of play, and the page's presentation intervals.
//
//   node cost.js --page URL --game EXE --data DIR --runner EXE --work DIR
//                [--seconds N] [--size WxH] [--label NAME] [--chromium-args '...']
//   node cost.js --floor URL [--seconds N] [--size WxH] [--label NAME]
//       the browser alone (floor.html): CPU per process only
//   --threads N: also each process's N busiest threads (from /proc/PID/task)
//   --idle 1: the page on its title page, sound started and no cue, no pad,
//       no key script (what it costs while nothing sounds)
//   --first-tone N [--spacing MS]: instead of the cost, how soon a shot
//       sounds after a silence: N games, each ended by Escape after one shot,
//       fired once nothing has sounded for MS (2500 unless given; the wait
//       for such a silence in play is held to 20 s); each timed from the
//       keydown of Space to the first samples that are not silent where they
//       reach the browser's output (a tap on the page's audio graph, so that
//       any build of the page is measured alike); then as many presses of an
//       arrow key on the game-over page, each once the stream could rest,
//       timed to the audio thread's next block (how soon a rested stream runs)
//   --rest MS: the page's setting of that name (how long its stream waits
//       in silence before it rests; pages without it ignore it)
//
// Runs under the X display in $DISPLAY (tools/bench-web/bench-web starts
// Xvfb). The page plays a scripted run (the key script below, with sound);
// its replay is then watched in the window build for as long, so that both
// show the same play. Prints figures; asserts nothing about them.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

function parseArgs() {
  const a = { seconds: '20', size: '960x720', label: 'page', 'chromium-args': '', threads: '0', idle: '0',
              'first-tone': '0', spacing: '2500' };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) a[argv[i].replace(/^--/, '')] = argv[i + 1];
  if (a.floor) {
    a.page = a.floor;
    return a;
  }
  if (a.idle !== '0' || a['first-tone'] !== '0') return a;
  for (const need of ['page', 'game', 'data', 'runner', 'work']) if (!a[need]) throw new Error('missing --' + need);
  for (const file of ['game', 'data', 'runner', 'work']) a[file] = path.resolve(a[file]);
  return a;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kTicks = 100;  // clock ticks a second (USER_HZ)

// utime + stime of a process, in ticks; its command line.
function ticks(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return Number(f[11]) + Number(f[12]);
  } catch (e) {
    return null;
  }
}
function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch (e) {
    return null;
  }
}
// A process and all below it.
function tree(root) {
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number);
  const out = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) {
      if (!out.has(p) && out.has(parentOf(p))) {
        out.add(p);
        grew = true;
      }
    }
  }
  return [...out];
}
// What a Chromium process is, by its command line.
function kind(pid, browserPid) {
  if (pid === browserPid) return 'browser';
  let cmd = '';
  try {
    cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
  } catch (e) {
    return 'gone';
  }
  if (/--type=renderer/.test(cmd)) return 'renderer';
  if (/--type=gpu-process/.test(cmd)) return 'gpu';
  if (/audio\.mojom\.AudioService/.test(cmd)) return 'audio';
  return 'other';
}
function sample(pids) {
  const m = new Map();
  for (const p of pids) m.set(p, ticks(p));
  return m;
}
// Every thread of the processes: tid -> { pid, name, ticks }.
function sampleThreads(pids) {
  const m = new Map();
  for (const p of pids) {
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${p}/task`);
    } catch (e) {
      continue;
    }
    for (const t of tids) {
      const n = ticks(`${p}/task/${t}`);
      if (n === null) continue;
      let name = '?';
      try {
        name = fs.readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
      } catch (e) {
        continue;
      }
      m.set(t, { pid: p, name, ticks: n });
    }
  }
  return m;
}

// A run that keeps playing: Enter, then steering and firing, round and round.
function keyScript(frames) {
  const lines = ['30 tap enter'];
  const arrows = ['right', 'up', 'down', 'left', 'down', 'up'];
  let at = 45;
  for (let i = 0; at < frames; ++i) {
    const arrow = arrows[i % arrows.length];
    lines.push(`${at} down ${arrow}`);
    for (let k = 0; k < 5; ++k) lines.push(`${at + 2 + 3 * k} tap space`);
    lines.push(`${at + 18} up ${arrow}`);
    at += 20;
  }
  return lines.join('\n') + '\n';
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function launch(a, w, h) {
  return puppeteer.launch({
    executablePath: process.env.SKYLANCE_CHROMIUM || '/usr/bin/chromium',
    headless: false,
    defaultViewport: { width: w, height: h, deviceScaleFactor: 1 },
    ignoreDefaultArgs: ['--enable-automation'],
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required',
           `--window-size=${w},${h + 140}`, '--window-position=0,0', '--no-first-run', '--disable-infobars',
           ...a['chromium-args'].split(' ').filter(Boolean)],
  });
}

// Put into the page before its own scripts: a tap on the audio graph (an
// AudioWorklet node fed by whatever the page connects to the output) that
// tells of each onset, samples louder than a hundredth after at least 10 ms
// of silence, with the time it reaches the output; and each keydown of Space
// with the audio stream's state then.
function installTap() {
  const tapCode = `
    class FirstToneTap extends AudioWorkletProcessor {
      constructor() {
        super();
        this.quiet = Infinity;  // samples of silence before this block
        this.armed = false;     // a key was pressed: tell of the next block
        this.port.onmessage = () => { this.armed = true; };
      }
      process(inputs) {
        if (this.armed) {
          this.armed = false;
          this.port.postMessage(-1);
        }
        const ch = inputs[0] && inputs[0][0];
        if (!ch) {
          this.quiet += 128;
          return true;
        }
        let first = -1;
        let last = -1;
        for (let i = 0; i < ch.length; ++i) {
          if (Math.abs(ch[i]) > 0.01) {
            if (first < 0) first = i;
            last = i;
          }
        }
        if (first < 0) {
          this.quiet += ch.length;
          return true;
        }
        if (this.quiet + first >= sampleRate / 100) this.port.postMessage(currentFrame + first);
        this.quiet = ch.length - 1 - last;
        return true;
      }
    }
    registerProcessor('first-tone-tap', FirstToneTap);`;
  const url = URL.createObjectURL(new Blob([tapCode], { type: 'application/javascript' }));
  const seen = { presses: [], onsets: [], blocks: [], context: null, tap: null };
  window.firstToneTap = seen;
  window.addEventListener('keydown', (e) => {
    if (e.repeat || (e.code !== 'Space' && e.code !== 'ArrowUp')) return;
    seen.presses.push({ code: e.code, at: e.timeStamp, state: seen.context && seen.context.state });
    if (seen.tap) seen.tap.port.postMessage(0);
  }, true);
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (dest, ...rest) {
    const made = connect.call(this, dest, ...rest);
    if (dest instanceof AudioDestinationNode && seen.context === null) {
      const ctx = this.context;
      const source = this;
      seen.context = ctx;
      ctx.audioWorklet.addModule(url).then(() => {
        const tap = new AudioWorkletNode(ctx, 'first-tone-tap', { numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1] });
        tap.port.onmessage = (e) => {
          if (e.data < 0) {
            seen.blocks.push(performance.now());
            return;
          }
          const ts = ctx.getOutputTimestamp();
          seen.onsets.push({ heard: ts.performanceTime + (e.data / ctx.sampleRate - ts.contextTime) * 1000, came: performance.now() });
        };
        connect.call(source, tap);
        connect.call(tap, ctx.destination);
        seen.tap = tap;
      }, (e) => console.error('first-tone tap:', e.message));
    }
    return made;
  };
}

// How soon a shot sounds after its key, in play: each press of Space timed to
// the first onset after it (one later than 400 ms is taken for none).
async function firstTone(a, browser) {
  const presses = Number(a['first-tone']);
  const spacing = Number(a.spacing);
  const page = (await browser.pages())[0] || await browser.newPage();
  await page.evaluateOnNewDocument(installTap);
  await page.evaluateOnNewDocument((rest) => { window.skylanceSettings = rest ? { seed: '7', rest } : { seed: '7' }; },
                                  a.rest || '');
  await page.goto(a.page, { waitUntil: 'load' });
  await page.waitForFunction(() => window.skylance && window.skylance.presentations() > 3, { timeout: 30000 });
  await page.keyboard.press('ShiftLeft');  // the sound starts at a key press
  await page.waitForFunction(() => window.firstToneTap.tap !== null, { timeout: 10000 });
  // Each press in a game of its own: Enter (on the title, then on the
  // game-over page), then Space once nothing has sounded for MS (for up to
  // 20 s), then Escape ends the game.
  await sleep(1000);
  for (let i = 0; i < presses; ++i) {
    await page.keyboard.press('Enter');
    const from = await page.evaluate(() => performance.now());
    for (let waited = 0; waited < 20000; waited += 50) {
      const quiet = await page.evaluate((t) => {
        const last = window.firstToneTap.onsets[window.firstToneTap.onsets.length - 1];
        return performance.now() - Math.max(t, last ? last.heard : 0);
      }, from);
      if (quiet >= spacing) break;
      await sleep(50);
    }
    await page.keyboard.down('Space');
    await sleep(60);
    await page.keyboard.up('Space');
    await sleep(700);
    await page.keyboard.press('Escape');
    await sleep(500);
  }
  // Then on the game-over page (no cue there): an arrow key, each once the
  // stream had MS to rest (and up to 3 s more), timed to the next block of
  // samples the audio thread works on: how long a rested stream takes to run again.
  for (let i = 0; i < presses; ++i) {
    await sleep(spacing);
    for (let waited = 0; waited < 3000; waited += 50) {
      if (await page.evaluate(() => window.firstToneTap.context.state === 'suspended')) break;
      await sleep(50);
    }
    await page.keyboard.press('ArrowUp');
  }
  await sleep(1000);
  const seen = await page.evaluate(() => window.firstToneTap);
  const heard = [];
  const came = [];
  const woke = { Space: [], ArrowUp: [] };
  const each = [];
  for (const p of seen.presses) {
    const block = seen.blocks.find((t) => t >= p.at);
    if (block !== undefined) woke[p.code].push(block - p.at);
    if (p.code !== 'Space') continue;
    const o = seen.onsets.find((x) => x.came >= p.at);
    if (!o || o.heard - p.at > 400) {
      each.push(`none (${p.state})`);
      continue;
    }
    heard.push(o.heard - p.at);
    came.push(o.came - p.at);
    const before = seen.onsets.filter((x) => x.came < p.at).pop();
    const quiet = before ? `, ${((p.at - before.heard) / 1000).toFixed(1)} s after a tone` : '';
    each.push(`${(o.heard - p.at).toFixed(0)} (${p.state}${quiet})`);
  }
  const f = (x) => x.toFixed(0);
  const summary = (list) => {
    const sorted = [...list].sort((x, y) => x - y);
    return sorted.length ? `median ${f(percentile(sorted, 0.5))}, least ${f(sorted[0])}, most ${f(sorted[sorted.length - 1])} ms`
      : 'none';
  };
  const states = (code) => {
    const n = seen.presses.filter((p) => p.code === code && p.state === 'suspended').length;
    return `${n} of ${seen.presses.filter((p) => p.code === code).length} with the stream resting`;
  };
  console.log(`${a.label}: ${presses} games, Space once nothing had sounded for ${spacing} ms ` +
              `(up to 20 s), ${heard.length} shots sounded, ${states('Space')}`);
  console.log(`  keydown to the first tone at the output: ${summary(heard)}`);
  console.log(`  keydown to the audio thread telling of it: ${summary(came)}`);
  console.log(`  keydown to the audio thread's next block: ${summary(woke.Space)}`);
  console.log(`  each, ms (the stream at the press): ${each.join(', ')}`);
  console.log(`  the game-over page, an arrow key, ${states('ArrowUp')}: keydown to the audio thread's next block: ` +
              `${summary(woke.ArrowUp)}`);
}

async function main() {
  const a = parseArgs();
  const seconds = Number(a.seconds);
  const [w, h] = a.size.split('x').map(Number);
  if (!a.floor) fs.mkdirSync(a.work, { recursive: true });
  const frames = Math.round((seconds + 20) * 30);
  const script = keyScript(frames);

  // ---- the page ----
  const browser = await launch(a, w, h);
  if (a['first-tone'] !== '0') {
    await firstTone(a, browser);
    await browser.close();
    return;
  }
  const browserPid = browser.process().pid;
  const page = (await browser.pages())[0] || await browser.newPage();
  const idle = a.idle !== '0';
  await page.evaluateOnNewDocument((s) => { window.skylanceSettings = s; }, idle ? { seed: '7' } : { seed: '7', keys: script });
  await page.goto(a.page, { waitUntil: 'load' });
  await page.keyboard.press('ShiftLeft');  // the sound starts at a key press
  await page.waitForFunction(() => window.skylance && window.skylance.presentations() > 60, { timeout: 30000 });
  await sleep(3000);  // into play
  const inner = await page.evaluate(() => [innerWidth, innerHeight, devicePixelRatio, window.skylance.picturePath ?
    window.skylance.picturePath() : '2D canvas', window.skylance.soundPath ? window.skylance.soundPath() : 'ScriptProcessor']);
  const pids = tree(browserPid);
  const kinds = new Map(pids.map((p) => [p, kind(p, browserPid)]));
  const t0 = performance.now();
  const before = sample(pids);
  const threadsBefore = sampleThreads(pids);
  const firstShown = await page.evaluate(() => window.skylance.shownTimes().length);
  await sleep(seconds * 1000);
  const after = sample(pids);
  const t1 = performance.now();
  const threadsAfter = sampleThreads(pids);
  const [times, presented] = await page.evaluate((n) => [window.skylance.shownTimes().slice(n),
    window.skylance.presentations()], firstShown);
  // The run goes on a little longer, so that the window build watching its
  // replay is still in play when its own measurement ends.
  if (!a.floor && !idle) await sleep(8000);
  const replay = a.floor || idle ? '' : await page.evaluate(() => window.skylance.replayText());
  await browser.close();

  const byKind = {};
  let pageTotal = 0;
  for (const p of pids) {
    const b = before.get(p);
    const e = after.get(p);
    if (b === null || e === null) continue;
    const share = ((e - b) / kTicks) / ((t1 - t0) / 1000) * 100;
    const k = kinds.get(p);
    byKind[k] = (byKind[k] || 0) + share;
    pageTotal += share;
  }

  const f = (x) => x.toFixed(1);
  const parts = ['renderer', 'gpu', 'browser', 'audio', 'other'].map((k) => `${k} ${f(byKind[k] || 0)} %`).join(', ');
  console.log(`${a.label}: ${inner[0]}x${inner[1]} at ${inner[2]}, picture through ${inner[3]}, sound through ${inner[4]}`);
  const what = a.floor ? 'the browser alone' : idle ? 'page on its title page, no cue' : 'page in play';
  console.log(`  ${what}, ${seconds} s: ${f(pageTotal)} % of a core (${parts}); ` +
              `${times.length} presentations, ${f(times.length / seconds)} a second`);
  const most = Number(a.threads);
  if (most > 0) {
    const perProcess = new Map();
    for (const [tid, e] of threadsAfter) {
      const b = threadsBefore.get(tid);
      const share = ((e.ticks - (b ? b.ticks : 0)) / kTicks) / ((t1 - t0) / 1000) * 100;
      if (!perProcess.has(e.pid)) perProcess.set(e.pid, []);
      perProcess.get(e.pid).push([e.name, share]);
    }
    for (const [pid, list] of perProcess) {
      list.sort((x, y) => y[1] - x[1]);
      const busy = list.filter(([, share]) => share >= 0.05).slice(0, most);
      const shown = busy.length ? busy.map(([name, share]) => `${name} ${f(share)}`).join(', ') : 'no thread at 0.1 % or more';
      console.log(`    ${kinds.get(pid) || 'new'} ${pid} (${list.length} threads): ${shown}`);
    }
  }
  if (a.floor || idle) return;

  // Which of the page's presentations held a sound cue's wait: the runner's trace of its replay.
  const name = a.label.replace(/[^A-Za-z0-9]+/g, '-');
  const replayFile = path.join(a.work, `${name}.replay`);
  fs.writeFileSync(replayFile, replay);
  const traceFile = path.join(a.work, `${name}.jsonl`);
  childProcess.spawnSync(a.runner, ['--data', a.data, '--replay', replayFile, '--trace', traceFile], { timeout: 120000 });
  const trace = fs.existsSync(traceFile) ? fs.readFileSync(traceFile, 'utf8').trim().split('\n').map((l) => JSON.parse(l)) : [];
  const firstIndex = presented - times.length;  // presentation number of times[0]
  const gaps = [];
  const quiet = [];
  for (let i = 1; i < times.length; ++i) {
    const d = times[i] - times[i - 1];
    gaps.push(d);
    const t = trace[firstIndex + i];
    if (t && t.tones.length === 0) quiet.push(d);
  }
  gaps.sort((x, y) => x - y);
  quiet.sort((x, y) => x - y);

  // ---- the window build, watching the same run for as long ----
  const home = path.join(a.work, 'home');
  fs.mkdirSync(home, { recursive: true });
  const game = childProcess.spawn(a.game, ['--window', '--replay', replayFile], {
    cwd: a.data, stdio: ['ignore', 'ignore', 'pipe'],
    env: { ...process.env, XDG_CONFIG_HOME: path.join(home, 'config'), XDG_STATE_HOME: path.join(home, 'state'),
           SDL_AUDIODRIVER: process.env.SDL_AUDIODRIVER || 'dummy' },
  });
  let gameSaid = '';
  let gameEnded = null;
  game.stderr.on('data', (d) => { gameSaid += d; });
  game.on('exit', (code, signal) => { gameEnded = signal || `status ${code}`; });
  await sleep(4000);  // its window, the title, into play
  const g0 = ticks(game.pid);
  const gt0 = performance.now();
  await sleep(seconds * 1000);
  const g1 = ticks(game.pid);
  const gt1 = performance.now();
  game.kill();
  const windowShare = g0 !== null && g1 !== null ? ((g1 - g0) / kTicks) / ((gt1 - gt0) / 1000) * 100 : NaN;

  console.log(`  window build, same run, ${w}x${h}: ${f(windowShare)} % of a core`);
  if (Number.isNaN(windowShare)) {
    console.log(`  the window build ended early (${gameEnded}): ${gameSaid.trim().split('\n').slice(-3).join(' | ')}`);
  }
  console.log(`  page intervals: ${gaps.length}, median ${f(percentile(gaps, 0.5))} ms, p99 ${f(percentile(gaps, 0.99))} ms, ` +
              `worst ${f(gaps[gaps.length - 1])} ms, ${gaps.filter((d) => d > 40).length} over 40 ms; ` +
              `without a sound cue's wait: ${quiet.length}, worst ${quiet.length ? f(quiet[quiet.length - 1]) : '-'} ms, ` +
              `${quiet.filter((d) => d > 40).length} over 40 ms`);
}

main().catch((e) => {
  console.error('cost:', e.message);
  process.exit(1);
});
