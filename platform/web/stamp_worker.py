#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the web page's service worker for the build in a folder, and the
size of the page's first load into its index.html.

    stamp_worker.py TEMPLATE FOLDER [PAGE]

The page's loading display counts against the sum of the sizes of every
file of its first load: index.html, its style sheets and scripts, the data
package's loader, the module's script, the module and the data package
(written into data-bytes, ten digits, so that the page keeps its size).
FOLDER/index.html is written from PAGE (the page's source), or stamped
where it stands.
The worker (FOLDER/skylance-sw.js, from TEMPLATE) names the build by a
digest of every other file of the folder and lists them to keep. Each is
written only when it changes, so that an unchanged build keeps its worker.
"""
import hashlib
import json
import os
import re
import sys

FETCHED = ["skylance-data.js", "skylance.js", "skylance.wasm", "skylance.data"]


def write_if_changed(path, text):
    """Writes text to path unless it already holds it (its time then stays)."""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def stamp_first_load(folder, source):
    page = os.path.join(folder, "index.html")
    with open(source or page, encoding="utf-8") as f:
        text = f.read()
    named = re.findall(r'<script src="([^"]+)"', text) + re.findall(r'<link rel="stylesheet" href="([^"]+)"', text)
    total = len(text.encode("utf-8")) + sum(os.path.getsize(os.path.join(folder, n)) for n in sorted(set(named + FETCHED)))
    write_if_changed(page, re.sub(r'data-bytes="\d{10}"', f'data-bytes="{total:010d}"', text, count=1))


def main():
    template, folder = sys.argv[1], sys.argv[2]
    stamp_first_load(folder, sys.argv[3] if len(sys.argv) > 3 else None)
    worker = "skylance-sw.js"
    names = sorted(n for n in os.listdir(folder) if n != worker and os.path.isfile(os.path.join(folder, n)))
    digest = hashlib.sha256()
    for name in names:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(folder, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    with open(template, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@BUILD@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(names))
    write_if_changed(os.path.join(folder, worker), text)


if __name__ == "__main__":
    main()
