# SPDX-License-Identifier: MIT
# The figures of tools/measure-latency: each press against the moment the
# first frame that can show it was put on the screen, in milliseconds.
#
#   python3 figures.py window PRESSES REPLAY FRAME_LOG
#       PRESSES: one press time a line (steady clock, microseconds);
#       REPLAY: the run's replay, whose Up make bytes (E0 48) give, in
#       order, the presentations after which the game had each press: at
#       "N" (between two frames) frame N + 1 is the first to show it; at
#       "N.k" (during a sound cue inside frame N + 1, whose craft has moved
#       already) frame N + 2;
#       FRAME_LOG: one line per presentation, its time first, then the
#       time of the sound cues' waits the frame asked for.
#   python3 figures.py page RESULTS [TRACE]
#       RESULTS: one line per press, "key_time shown_time K in_wait": the
#       times in milliseconds on the page's clock, K the number (from 0)
#       of the presentation that shows it, in_wait 1 where the key came
#       during a sound cue's wait;
#       TRACE: the runner's trace of the page's run (JSON lines, one a
#       presentation from 0, with the tones its frame sounded).
#
# A sound cue blocks the game for its length (a shot 10 to 25 ms): a key
# that comes during one, or whose frame holds one, is shown that much later
# whatever the pacing does. The figures are given for every press, then for
# the presses that met no cue.
import statistics
import sys


def pct(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(q * (len(values) - 1))))]


def report(name, latencies):
    if not latencies:
        sys.exit(f"{name}: no presses measured")
    print(f"{name}: key to picture over {len(latencies)} presses (ms): "
          f"min {min(latencies):.1f}, median {statistics.median(latencies):.1f}, "
          f"p90 {pct(latencies, 0.9):.1f}, max {max(latencies):.1f}, "
          f"mean {statistics.mean(latencies):.1f}")


def report_both(name, latencies, cues):
    report(name, latencies)
    free = [v for v, cue in zip(latencies, cues) if not cue]
    if free:
        report(f"{name}, the {len(free)} presses that met no sound cue", free)
    met = [v for v, cue in zip(latencies, cues) if cue]
    if met:
        report(f"{name}, the {len(met)} presses that met one", met)


def met_a_cue(in_wait, held, k):
    """Whether a sound cue stood between a key and frame k, the first to show
    it: the key came during a cue's wait, or frame k held a cue, or the frame
    before it did (a frame that waits is shown late, and a key that came
    meanwhile waits for the next update; the window also holds the next frame
    back until the late one has been up for half a period). `held` says for
    each frame whether it held one."""
    return in_wait or held[k] or (k > 0 and held[k - 1])


def up_positions(replay):
    """For each Up make (E0 then 48 at one position), in order, the number of
    presentations made before the first frame that shows it."""
    positions, prefix_at = [], None
    for line in open(replay):
        line = line.split("#", 1)[0].split()
        if len(line) != 2:
            continue
        where, byte = line[0], int(line[1], 16)
        if byte == 0xE0:
            prefix_at = where
            continue
        if byte == 0x48 and prefix_at == where:
            whole, _, cue = where.partition(".")
            positions.append((int(whole) + (1 if cue else 0), bool(cue)))
        prefix_at = None
    return positions


def window(presses_path, replay, log):
    presses = [int(v) for v in open(presses_path).read().split()]
    frames = [line.split() for line in open(log) if line.strip()]
    shown = [int(f[0]) for f in frames]
    waited = [len(f) > 1 and int(f[1]) > 0 for f in frames]  # the frame asked for a cue's wait
    positions = up_positions(replay)
    if len(positions) != len(presses):
        sys.exit(f"window: {len(presses)} presses sent, {len(positions)} in the replay")
    latencies, cues = [], []
    for sent, (after, in_wait) in zip(presses, positions):
        if after >= len(shown):
            sys.exit(f"window: presentation {after + 1} is not in the frame log")
        if shown[after] < sent:
            sys.exit(f"window: a press at {sent} us counted after a frame shown at {shown[after]} us")
        latencies.append((shown[after] - sent) / 1000)
        cues.append(met_a_cue(in_wait, waited, after))
    report_both("window", latencies, cues)


def page(results, trace=None):
    cued = None
    if trace:
        import json
        cued = [bool(json.loads(line)["tones"]) for line in open(trace) if line.strip()]
    latencies, cues = [], []
    for line in open(results):
        f = line.split()
        if len(f) < 4:
            continue
        latencies.append(float(f[1]) - float(f[0]))
        k, in_wait = int(f[2]), f[3] == "1"
        if cued is not None:
            if k >= len(cued):
                sys.exit(f"page: presentation {k} is not in the trace")
            cues.append(met_a_cue(in_wait, cued, k))
    if cued is None:
        report("page", latencies)
    else:
        report_both("page", latencies, cues)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "window":
        window(*sys.argv[2:])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "page":
        page(*sys.argv[2:])
    else:
        sys.exit(__doc__ if __doc__ else "usage: figures.py window PRESSES REPLAY LOG | page RESULTS [TRACE]")
