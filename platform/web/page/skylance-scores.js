// SPDX-License-Identifier: MIT
// The page's side of a score server (server/README.md). Served by
// skylance-scores (it names itself in the page it serves, and answers
// /api/info), the page offers "Submit to the score table" when a run has
// ended, and a replay file chosen from disk may be submitted too; on a
// plain static host it asks and offers nothing. With issued seeds a run
// that is to be ranked asks the server for its seed first.
'use strict';

window.SkylanceScores = (function () {
  const kNameKey = 'skylance-score-name';
  const named = document.querySelector('meta[name="skylance-scores"]');
  const server = named === null ? Promise.resolve(null)
    : fetch('/api/info', { credentials: 'same-origin', cache: 'no-store' })
      .then((r) => (r.ok ? r.json() : null))
      .then((info) => (info && info.server === 'skylance-scores' ? info : null))
      .catch(() => null);

  const panel = document.getElementById('scores-panel');
  const nameField = document.getElementById('scores-name');
  const submitButton = document.getElementById('scores-submit');
  const status = document.getElementById('scores-status');
  let pending = null;  // the replay text the form submits

  try {
    nameField.value = localStorage.getItem(kNameKey) || '';
  } catch (e) {
    // no storage: the name field starts empty
  }

  function say(text, link) {
    status.textContent = text;
    if (link) {
      const a = document.createElement('a');
      a.href = '/scores';
      a.textContent = 'the score table';
      status.append(' (', a, ')');
    }
  }

  // Shows the form for `text` (a whole replay), inside `where`.
  function offer(text, where) {
    pending = text;
    where.append(panel);
    panel.hidden = false;
    submitButton.disabled = false;
    say('');
    nameField.focus();
  }

  async function submit() {
    const name = nameField.value.trim();
    if (!/^[\x20-\x7e]{1,16}$/.test(name)) {
      say('A name is 1 to 16 letters, digits or signs.');
      return;
    }
    try {
      localStorage.setItem(kNameKey, name);
    } catch (e) {
      // not kept: asked again next time
    }
    submitButton.disabled = true;
    say('Replaying the run on the server…');
    try {
      const r = await fetch('/api/runs', {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, replay: pending }),
      });
      const body = await r.text();
      if (r.status === 201 || r.status === 200) {
        const entry = JSON.parse(body);
        say(`${r.status === 200 ? 'Already in the table' : 'In the table'}: rank ${entry.rank} with ${entry.score}`,
            true);
        return;
      }
      submitButton.disabled = r.status === 422 || r.status === 413 || r.status === 400;
      say(body.trim() || `The server answered ${r.status}.`);
    } catch (e) {
      submitButton.disabled = false;
      say(`The server cannot be reached: ${e.message}`);
    }
  }
  submitButton.addEventListener('click', submit);
  nameField.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') submit();
  });

  server.then((info) => {
    if (info === null) return;
    const chooser = document.getElementById('scores-file-label');
    chooser.hidden = false;
    const input = document.getElementById('scores-file');
    input.addEventListener('click', () => setTimeout(() => input.blur(), 0));
    input.addEventListener('change', () => {
      const file = input.files[0];
      if (!file) return;
      const dialog = document.getElementById('scores-dialog');
      dialog.hidden = false;
      if (file.size > info.max_body) {
        offer('', dialog);
        submitButton.disabled = true;
        say(`${file.name} is larger than the score table takes (${info.max_body} bytes).`);
        return;
      }
      file.text().then((text) => offer(text, dialog));
    });
    document.getElementById('scores-close').addEventListener('click', () => {
      document.getElementById('scores-dialog').hidden = true;
    });
  });

  return {
    // Before the game starts: a seed from the server when it issues them
    // (not for a replay, nor a run whose seed or keys a test gave).
    async beforeRun(given) {
      const info = await server;
      if (info === null || !info.issued_seeds) return;
      if (['seed', 'keys', 'replay'].some((k) => Object.prototype.hasOwnProperty.call(given, k))) return;
      if (new URLSearchParams(window.location.search).has('replay')) return;
      try {
        const r = await fetch('/api/seeds', { method: 'POST', credentials: 'same-origin' });
        if (r.ok) given.seed = String((await r.json()).seed);
      } catch (e) {
        // no seed: the run takes its own and the table will not rank it
      }
    },
    // The program has ended: its replay, whole, may go to the table.
    async runEnded(text, where) {
      if ((await server) === null || !text.includes('\n# end ')) return;
      offer(text, where);
    },
  };
})();
