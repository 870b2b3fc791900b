#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Key scripts and replays for the Windows tests, from a fixed seed (the same
file on every machine): random presses and releases of the game's keys,
some of them at wait positions N.W.

  make_keys.py keys SEED FRAMES              a key script
  make_keys.py replay SEED FRAMES DIGEST     a replay of a run ended at FRAMES
"""
import random
import sys

KEYS = ["enter", "space", "up", "down", "left", "right", "s", "escape"]
WEIGHTS = [3, 30, 12, 12, 12, 12, 1, 0.2]


def events(seed, frames):
    rng = random.Random(seed)
    held = set()
    lines = ["0 tap enter"]
    n = 1
    while n < frames - 2:
        n += rng.randint(1, 12)
        if n >= frames - 1:  # nothing after the run's end (a replay refuses bytes past its end line)
            break
        key = rng.choices(KEYS, WEIGHTS)[0]
        where = f"{n}.{rng.randint(1, 3)}" if rng.random() < 0.3 else str(n)
        if key in ("enter", "escape", "s"):
            lines.append(f"{where} tap {key}")
        elif key in held:
            held.discard(key)
            lines.append(f"{where} up {key}")
        else:
            held.add(key)
            lines.append(f"{where} down {key}")
        if rng.random() < 0.02:  # now and then a new game from the game-over screen
            lines.append(f"{n + 1} tap enter")
    return lines


def main():
    kind, seed, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    lines = events(seed, frames)
    if kind == "keys":
        print("\n".join(lines))
    elif kind == "replay":
        print(f"# Skylance replay version 1.0.0 data {sys.argv[4]} seed {seed}")
        print("\n".join(lines))
        print(f"# end {frames} quit")
    else:
        sys.exit(f"make_keys.py: unknown kind {kind}")


if __name__ == "__main__":
    main()
