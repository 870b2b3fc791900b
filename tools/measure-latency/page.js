// SPDX-License-Identifier: MIT
// The page's key-to-picture latency in Debian's chromium (see ./page).
//   node page.js WEB_DIR OUT_DIR PRESSES
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../tests/web/static_server');

const [web, out, pressesText] = process.argv.slice(2);
const presses = Number(pressesText || 60);
const kChromium = process.env.SKYLANCE_CHROMIUM || '/usr/bin/chromium';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const between = (lo, hi) => lo + Math.random() * (hi - lo);

async function main() {
  const server = await serve(fs.realpathSync(web));
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    // Headless unless asked for a window on $DISPLAY (Xvfb): SKYLANCE_LATENCY_WINDOWED=1.
    headless: !(process.env.DISPLAY && process.env.SKYLANCE_LATENCY_WINDOWED),
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    // Each press of Up as the page got it: the event's own time stamp.
    // And the moment each picture was put on the canvas.
    await page.evaluateOnNewDocument(() => {
      window.upPresses = [];
      window.putTimes = [];
      // The picture goes on the canvas through the 2D canvas or WebGL,
      // whichever the page took.
      const timed = (proto, name) => {
        const call = proto[name];
        proto[name] = function (...args) {
          const r = call.apply(this, args);
          window.putTimes.push(performance.now());
          return r;
        };
      };
      timed(CanvasRenderingContext2D.prototype, 'putImageData');
      timed(WebGLRenderingContext.prototype, 'drawArrays');
      window.addEventListener('keydown', (e) => {
        if (e.code === 'ArrowUp' && !e.repeat) window.upPresses.push(e.timeStamp);
      }, true);
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html`, { waitUntil: 'load' });
    const end = Date.now() + 20000;
    while ((await page.evaluate(() => window.skylance.presentations())) < 30) {
      if (Date.now() > end) throw new Error('the page presents nothing');
      await sleep(50);
    }
    await page.keyboard.press('Enter');
    await sleep(1500);
    for (let i = 0; i < presses; ++i) {
      await sleep(between(120, 400));
      await page.keyboard.down('ArrowUp');
      await sleep(between(40, 120));
      await page.keyboard.up('ArrowUp');
    }
    await sleep(500);
    const got = await page.evaluate(() => ({
      presses: window.upPresses, keys: window.skylance.keyLog(), shown: window.skylance.shownTimes(),
      put: window.putTimes, replay: window.skylance.replayText ? window.skylance.replayText() : '',
    }));
    // The Up makes (E0 48) in the order the game received them: after N
    // presentations, so presentation N + 1 is the first to show each; one
    // that came during a sound cue's wait inside frame N + 1 (whose craft
    // has moved already) is shown by N + 2.
    const after = [];
    const inWait = [];
    for (let i = 1; i < got.keys.length; ++i) {
      if (got.keys[i][1] === 0x48 && got.keys[i - 1][1] === 0xe0 && got.keys[i - 1][0] === got.keys[i][0]) {
        after.push(got.keys[i][0] + (got.keys[i][2] > 0 ? 1 : 0));
        inWait.push(got.keys[i][2] > 0);
      }
    }
    if (after.length !== got.presses.length || after.length !== presses) {
      throw new Error(`${presses} presses sent, ${got.presses.length} seen by the page, ${after.length} by the game`);
    }
    // The presentation's refresh, then the picture put on the canvas in it;
    // with the presentation's number (from 0) and whether the key came
    // during a sound cue's wait, for figures.py.
    const lines = got.presses.map((t, i) => {
      if (after[i] >= got.shown.length) throw new Error(`presentation ${after[i] + 1} was not shown`);
      const refresh = got.shown[after[i]];
      const put = got.put.find((p) => p >= refresh);
      if (put === undefined) throw new Error(`presentation ${after[i] + 1} put no picture on the canvas`);
      return `${t} ${put} ${after[i]} ${inWait[i] ? 1 : 0}\n`;
    });
    if (got.replay) fs.writeFileSync(path.join(out, 'run.replay'), got.replay);
    fs.writeFileSync(path.join(out, 'page-presses.txt'), lines.join(''));
    fs.writeFileSync(path.join(out, 'page-run.json'), JSON.stringify(got));
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error('latency page: ' + e.message);
  process.exit(1);
});
