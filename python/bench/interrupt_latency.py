# Times how soon Ctrl+C (SIGINT) ends each long call of the module: from the signal sent to the
# KeyboardInterrupt caught in the calling process, each call in a fresh interpreter, several rounds.
#
# usage: PYTHONPATH=build/python /usr/bin/python3 python/bench/interrupt_latency.py [--rounds 5] [--size 1023]
# SPDX-License-Identifier: MIT
import argparse
import os
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))
from interrupting import REPORTING_CHILD, interrupt  # noqa: E402

# Each would run for minutes; the child prints "under way" once it has surely begun (a call with
# progress= at its first report, the others after a pause), then the time it caught Ctrl+C.
CHILD = REPORTING_CHILD + """
import threading
call, size = sys.argv[1], int(sys.argv[2])
def announce_later():
    time.sleep(0.3)
    print("under way", flush=True)
g = vexilant.Grid(size=size)
calls = {
    "step": lambda: g.step(10**12),
    "grow": lambda: vexilant.grow(size=size, generations=10**12),
    "find_cycle": lambda: vexilant.Grid(size=size, rule="12359").find_cycle(10**12),
    "jump": lambda: g.jump(10**15, limit=10**12),
    "population_series": lambda: g.population_series(10**9, progress=report),
    "history": lambda: g.history(10**9, every=10**8, progress=report),
    "atlas": lambda: vexilant.atlas(rules=range(1024), size=size, generations=10**6, progress=report),
}
if call not in ("population_series", "history", "atlas"):
    threading.Thread(target=announce_later, daemon=True).start()
try:
    calls[call]()
except KeyboardInterrupt:
    print(time.monotonic(), flush=True)
"""

CALLS = ["step", "grow", "find_cycle", "jump", "population_series", "history", "atlas"]


def latency(call, size):
    sent, lines, _ = interrupt(CHILD, [call, size])
    return float(lines[0]) - sent


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size", type=int, default=1023)
    args = parser.parse_args()
    print(f"N = {args.size}, {args.rounds} rounds, {os.cpu_count()} cores; milliseconds from SIGINT to "
          "KeyboardInterrupt")
    print(f"{'call':20} {'median':>8} {'max':>8}")
    for call in CALLS:
        times = [1000 * latency(call, args.size) for _ in range(args.rounds)]
        print(f"{call:20} {statistics.median(times):8.1f} {max(times):8.1f}")


if __name__ == "__main__":
    main()
