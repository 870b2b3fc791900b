// SPDX-License-Identifier: MIT
// A static server for a folder (and texts of its own), on a free port of
// 127.0.0.1 only: the page's tests and tools/measure-latency/page serve
// the built page with it. Addresses up to 1 MiB (a page given a very long
// setting); every file with its length, as a web host sends it.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
function handler(folder, texts = {}) {
  return (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    if (Object.prototype.hasOwnProperty.call(texts, name)) {
      res.writeHead(200, { 'Content-Type': 'text/plain' });
      res.end(texts[name]);
      return;
    }
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': fs.statSync(file).size });
    fs.createReadStream(file).pipe(res);
  };
}
function serve(folder, texts = {}) {
  const server = http.createServer({ maxHeaderSize: 1 << 20 }, handler(folder, texts));
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = { serve, handler };
