#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the web page's service worker for the build in a folder.

    stamp_worker.py TEMPLATE FOLDER

The worker (FOLDER/skylance-sw.js, from TEMPLATE) names the build by a
digest of every other file of the folder and lists them to keep. It is
written only when it changes, so that an unchanged build keeps its worker.
"""
import hashlib
import json
import os
import sys


def main():
    template, folder = sys.argv[1], sys.argv[2]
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
    out = os.path.join(folder, worker)
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
