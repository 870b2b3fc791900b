#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Gives the page's data package a name made from its bytes.

    pin_package.py LOADER PACKAGE

Emscripten's file packager writes a fresh random id for the package into
its loader (LOADER, skylance-data.js) at every build; the page keeps no
cache by it. The id becomes one made from the bytes of PACKAGE
(skylance.data), so that the same data files give the same loader. A loader
without such an id is left as it is.
"""
import hashlib
import re
import sys
import uuid


def main():
    loader, package = sys.argv[1], sys.argv[2]
    with open(package, "rb") as f:
        digest = hashlib.sha256(f.read()).digest()
    pinned = str(uuid.UUID(bytes=digest[:16], version=4))
    with open(loader, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r'"package_uuid": "[0-9a-fA-F-]*"', '"package_uuid": "%s"' % pinned, text)
    with open(loader, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
