// SPDX-License-Identifier: MIT
// The page's service worker: keeps the files of one build of the page, so
// that a page once opened plays again without the network. Its cache is
// named by the build (written in when the page is built), so a new build
// is a new worker with a cache of its own: it takes over once it holds
// every file of its build, and the old build's cache goes. Only these files
// of this site are kept; every other request goes to the network as usual.
'use strict';

const kBuild = '@BUILD@';
const kFiles = @FILES@;
const kCache = 'skylance-' + kBuild;
const kPrefix = 'skylance-';

self.addEventListener('install', (event) => {
  // Past the browser's HTTP cache: the files of this build, not an older copy.
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== kCache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The file of this build a request asks for: the page itself for the
// folder or index.html with any settings in its address, else one of the
// files by name; null for anything else.
function fileOf(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (name === 'index.html') return 'index.html';
  return url.search === '' && kFiles.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const name = fileOf(event.request);
  if (name === null) return;
  event.respondWith(caches.open(kCache).then((cache) => cache.match(name)).then((kept) => kept || fetch(event.request)));
});
