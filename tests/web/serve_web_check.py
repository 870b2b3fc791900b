#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tools/serve-web as a careless or hostile client meets it, on 127.0.0.1:
a bad --port, a path that cannot be a file's, a link out of its folder, a
folder without an index, an idle connection.

    serve_web_check.py SERVE_WEB
"""
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time

failures = []


def fail(message):
    failures.append(message)
    print(f"FAILED: {message}", file=sys.stderr)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    serve = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        site = os.path.join(scratch, "site")
        os.makedirs(os.path.join(site, "sub"))
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write("<title>Skylance</title>")
        with open(os.path.join(scratch, "secret.txt"), "w") as f:
            f.write("not for the page")
        os.symlink(os.path.join(scratch, "secret.txt"), os.path.join(site, "out.txt"))
        os.symlink(scratch, os.path.join(site, "up"))

        # A port that is none: one line, no traceback.
        for port in ["-1", "65536", "70000", "eighty"]:
            try:
                r = subprocess.run([sys.executable, serve, site, "--port", port], capture_output=True, text=True,
                                   timeout=10)
            except subprocess.TimeoutExpired:
                fail(f"--port {port}: it serves")
                continue
            if r.returncode == 0 or r.stderr.count("\n") != 1 or "Traceback" in r.stderr or port not in r.stderr:
                fail(f"--port {port}: status {r.returncode}, {r.stderr!r}")

        port = free_port()
        server = subprocess.Popen([sys.executable, serve, site, "--port", str(port)], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        try:
            server.stdout.readline()  # the address: it listens

            def status_of(path):
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                c.request("GET", path)
                r = c.getresponse()
                body = r.read()
                c.close()
                return r.status, body

            cases = [("/", 200), ("/index.html", 200), ("/%00", 400), ("/index.html%00.txt", 400),
                     ("/out.txt", 404), ("/up/secret.txt", 404), ("/sub/", 404), ("/nothing", 404)]
            for path, want in cases:
                try:
                    got, body = status_of(path)
                except (OSError, http.client.HTTPException) as error:
                    fail(f"GET {path}: no answer ({error})")
                    continue
                if got != want:
                    fail(f"GET {path}: {got}, want {want}")
                if b"not for the page" in body:
                    fail(f"GET {path}: a file outside the folder")

            # An idle connection is closed by the server, not kept for ever.
            idle = socket.create_connection(("127.0.0.1", port))
            idle.settimeout(30)
            start = time.monotonic()
            try:
                closed = idle.recv(1) == b""
            except socket.timeout:
                closed = False
            idle.close()
            if not closed:
                fail(f"an idle connection is still open after {time.monotonic() - start:.0f} s")
            if server.poll() is not None:
                fail(f"the server ended with status {server.returncode}")
        finally:
            server.terminate()
            _, err = server.communicate(timeout=20)
            if "Traceback" in err:
                fail(f"the server printed a traceback: {err[:400]}")
    if not failures:
        print("serve-web: all well")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
