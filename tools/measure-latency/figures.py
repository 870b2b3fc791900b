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
#       FRAME_LOG: one line per presentation, its time first.
#   python3 figures.py page RESULTS
#       RESULTS: one line per press, "key_time shown_time" in milliseconds
#       on the page's clock.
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
            positions.append(int(whole) + (1 if cue else 0))
        prefix_at = None
    return positions


def window(presses_path, replay, log):
    presses = [int(v) for v in open(presses_path).read().split()]
    shown = [int(line.split()[0]) for line in open(log) if line.strip()]
    positions = up_positions(replay)
    if len(positions) != len(presses):
        sys.exit(f"window: {len(presses)} presses sent, {len(positions)} in the replay")
    latencies = []
    for sent, after in zip(presses, positions):
        if after >= len(shown):
            sys.exit(f"window: presentation {after + 1} is not in the frame log")
        if shown[after] < sent:
            sys.exit(f"window: a press at {sent} us counted after a frame shown at {shown[after]} us")
        latencies.append((shown[after] - sent) / 1000)
    report("window", latencies)


def page(results):
    latencies = []
    for line in open(results):
        f = line.split()
        if len(f) == 2:
            latencies.append(float(f[1]) - float(f[0]))
    report("page", latencies)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "window":
        window(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "page":
        page(sys.argv[2])
    else:
        sys.exit(__doc__ if __doc__ else "usage: figures.py window PRESSES REPLAY LOG | page RESULTS")
