// SPDX-License-Identifier: MIT
// On-screen controls for touch screens: a stick for the four arrows (two
// at once for a diagonal), Fire (Space), and the keys each page of the game
// asks for (Start = Enter, Quit = N, Sound = S, End = Escape). They are the
// page's own, drawn beside or under the picture where there is room and
// half transparent over its edges where there is none; they send the game
// the same key bytes as the keyboard does.
//
//   SkylanceTouch.install({ key(code, down), screen(), touched() })
//     key: hands a key press or release to the game (returns nothing useful);
//     screen: 0 none, 1 title, 2 play, 3 game over;
//     touched: called at every touch (the first starts the sound).
'use strict';

(function () {
  const kDeadZone = 0.3;      // of the stick's radius: no direction inside it
  const kAutoFireMs = 100;    // auto-fire: one tap of Space each 100 ms while Fire is held
  const kAutoFireDownMs = 50; // of which Space is down for 50
  const kBesideMin = 150;     // CSS pixels of bar beside (or under) the picture that hold the controls

  // The keys a page of the game asks for, by screen: 1 title, 2 play, 3 game over.
  const kScreenKeys = { 1: ['Enter'], 2: ['KeyS', 'Escape'], 3: ['Enter', 'KeyN'] };
  const kArrows = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];

  let hooks = null;
  let root = null;
  let shown = false;
  const held = new Map();  // code -> how many controls hold it
  let autoFire = false;
  let fireTimer = null;

  function press(code) {
    const n = held.get(code) || 0;
    held.set(code, n + 1);
    if (n === 0) hooks.key(code, true);
  }
  function release(code) {
    const n = held.get(code) || 0;
    if (n === 0) return;
    if (n === 1) {
      held.delete(code);
      hooks.key(code, false);
    } else {
      held.set(code, n - 1);
    }
  }

  function element(tag, attributes, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (text) e.textContent = text;
    return e;
  }

  // ---- the stick: the finger's direction from its centre, in eight sectors
  const stickArrows = new Set();
  let stickPointer = null;
  function stickDirection(stick, x, y) {
    const r = stick.getBoundingClientRect();
    const radius = r.width / 2;
    const dx = (x - (r.left + radius)) / radius;
    const dy = (y - (r.top + radius)) / radius;
    const wanted = new Set();
    if (Math.hypot(dx, dy) >= kDeadZone) {
      const sector = ((Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) % 8) + 8) % 8;  // 0 right, 2 down
      if (sector === 7 || sector === 0 || sector === 1) wanted.add('ArrowRight');
      if (sector >= 1 && sector <= 3) wanted.add('ArrowDown');
      if (sector >= 3 && sector <= 5) wanted.add('ArrowLeft');
      if (sector >= 5 && sector <= 7) wanted.add('ArrowUp');
    }
    for (const code of kArrows) {
      if (stickArrows.has(code) && !wanted.has(code)) {
        stickArrows.delete(code);
        release(code);
      }
    }
    for (const code of wanted) {
      if (!stickArrows.has(code)) {
        stickArrows.add(code);
        press(code);
      }
    }
    const knob = stick.firstChild;
    const k = Math.min(1, Math.hypot(dx, dy));
    const a = Math.atan2(dy, dx);
    knob.style.transform = wanted.size ? `translate(${Math.cos(a) * k * 30}%, ${Math.sin(a) * k * 30}%)` : '';
    stick.classList.toggle('down', wanted.size > 0);
  }
  function stickUp(stick) {
    stickPointer = null;
    for (const code of stickArrows) release(code);
    stickArrows.clear();
    stick.firstChild.style.transform = '';
    stick.classList.remove('down');
  }
  function makeStick() {
    const stick = element('div', { class: 'touch-stick', role: 'group', 'aria-label': 'Move (arrow keys)' });
    stick.appendChild(element('div', { class: 'touch-knob' }));
    stick.addEventListener('pointerdown', (e) => {
      if (stickPointer !== null) return;
      e.preventDefault();
      hooks.touched();
      stickPointer = e.pointerId;
      stick.setPointerCapture(e.pointerId);
      stickDirection(stick, e.clientX, e.clientY);
    });
    stick.addEventListener('pointermove', (e) => {
      if (e.pointerId === stickPointer) stickDirection(stick, e.clientX, e.clientY);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      stick.addEventListener(end, (e) => {
        if (e.pointerId === stickPointer) stickUp(stick);
      });
    }
    return stick;
  }

  // ---- buttons: held while a finger is on them; a finger that slides off lets go
  const buttonPointers = new Map();  // pointerId -> { button, code }
  function buttonDown(button, code) {
    button.classList.add('down');
    if (code === 'Space' && autoFire) {
      startAutoFire();
    } else {
      press(code);
    }
  }
  function buttonUp(pointerId) {
    const b = buttonPointers.get(pointerId);
    if (!b) return;
    buttonPointers.delete(pointerId);
    if (![...buttonPointers.values()].some((o) => o.button === b.button)) b.button.classList.remove('down');
    if (b.code === 'Space' && b.auto) {
      stopAutoFire();
    } else {
      release(b.code);
    }
  }
  function makeButton(code, label, name, kind) {
    const button = element('button', { type: 'button', class: 'touch-button ' + kind, 'data-code': code,
                                        'aria-label': name, tabindex: '-1' }, label);
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      hooks.touched();
      buttonPointers.set(e.pointerId, { button, code, auto: code === 'Space' && autoFire });
      buttonDown(button, code);
    });
    button.addEventListener('pointermove', (e) => {
      if (!buttonPointers.has(e.pointerId)) return;
      const r = button.getBoundingClientRect();
      if (e.clientX < r.left || e.clientX > r.right || e.clientY < r.top || e.clientY > r.bottom) buttonUp(e.pointerId);
    });
    for (const end of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      button.addEventListener(end, (e) => buttonUp(e.pointerId));
    }
    button.addEventListener('contextmenu', (e) => e.preventDefault());
    return button;
  }

  let autoHolds = 0;
  function startAutoFire() {
    if (autoHolds++ > 0) return;
    const tap = () => {
      press('Space');
      setTimeout(() => release('Space'), kAutoFireDownMs);
    };
    tap();
    fireTimer = setInterval(tap, kAutoFireMs);
  }
  function stopAutoFire() {
    if (autoHolds === 0 || --autoHolds > 0) return;
    clearInterval(fireTimer);
    fireTimer = null;
  }

  // Every held control lets go (the page hidden, the focus lost).
  function releaseAll() {
    const stick = root && root.querySelector('.touch-stick');
    if (stick && stickPointer !== null) stickUp(stick);
    for (const id of [...buttonPointers.keys()]) buttonUp(id);
    autoHolds = 1;
    stopAutoFire();
    for (const code of [...held.keys()]) {
      held.set(code, 1);
      release(code);
    }
  }

  // ---- where the controls go: beside the picture (landscape), under it
  // (portrait), or over its edges when neither leaves room.
  function layout() {
    if (!root) return;
    const w = window.innerWidth;
    const h = window.innerHeight;
    const portrait = h > w;
    const room = portrait ? h - (w * 3) / 4 : (w - (h * 4) / 3) / 2;
    const place = room >= kBesideMin ? (portrait ? 'below' : 'beside') : 'over';
    document.body.classList.toggle('touch-below', shown && place === 'below');
    document.body.classList.toggle('touch-beside', shown && place === 'beside');
    document.body.classList.toggle('touch-over', shown && place === 'over');
    root.dataset.place = place;
    document.body.style.setProperty('--bar', `${Math.max(0, room)}px`);
  }

  let lastScreen = -1;
  function showScreenKeys() {
    const screen = hooks.screen();
    if (screen === lastScreen) return;
    lastScreen = screen;
    const wanted = kScreenKeys[screen] || [];
    for (const b of root.querySelectorAll('.touch-keys .touch-button')) b.hidden = !wanted.includes(b.dataset.code);
    root.querySelector('.touch-play').hidden = screen !== 2;
  }

  function build() {
    root = element('div', { id: 'touch', hidden: '' });
    const play = element('div', { class: 'touch-play' });
    play.appendChild(makeStick());
    const fire = element('div', { class: 'touch-fire' });
    fire.appendChild(makeButton('Space', 'Fire', 'Fire (Space)', 'big'));
    const auto = element('label', { class: 'touch-auto' });
    const box = element('input', { type: 'checkbox', tabindex: '-1' });
    box.addEventListener('change', () => {
      autoFire = box.checked;
      box.blur();
    });
    auto.appendChild(box);
    auto.appendChild(document.createTextNode('Auto-fire'));
    fire.appendChild(auto);
    play.appendChild(fire);
    root.appendChild(play);
    const keys = element('div', { class: 'touch-keys' });
    for (const [code, label, name] of [['Enter', 'Start', 'Start (Enter)'], ['KeyN', 'Quit', 'Quit (N)'],
                                       ['KeyS', 'Sound', 'Sound on or off (S)'], ['Escape', 'End', 'End the game (Escape)']]) {
      keys.appendChild(makeButton(code, label, name, 'small'));
    }
    root.appendChild(keys);
    document.body.appendChild(root);
    window.addEventListener('resize', layout);
    setInterval(() => {
      if (shown) showScreenKeys();
    }, 100);
  }

  function show(on) {
    if (on === shown) return;
    if (!on) releaseAll();
    shown = on;
    root.hidden = !on;
    lastScreen = -1;
    if (on) showScreenKeys();
    layout();
  }

  window.SkylanceTouch = {
    install(h) {
      hooks = h;
      build();
      // A touch screen shows the controls from the start; a device with a
      // keyboard too shows them at its first touch, and hides them again at
      // the next key press.
      if (window.matchMedia && matchMedia('(pointer: coarse)').matches) show(true);
      window.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'touch') {
          hooks.touched();
          show(true);
        }
      }, true);
      window.addEventListener('keydown', () => show(false), true);
      return { releaseAll, shown: () => shown, hide: () => show(false) };
    },
  };
})();
