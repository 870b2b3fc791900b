// SPDX-License-Identifier: MIT
// The page's service worker (skylance-sw.js): once the page has been opened
// from a web server, it plays again without the network, and can be added
// to a phone's home screen. Not from disk (file://), where there is none.
'use strict';

(function () {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) return;
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('skylance-sw.js').catch((e) => console.warn('skylance: no offline copy:', e.message));
  });
})();
