# Measures g.step(k) against vexilant-render on the same work, and g.cells, in one run.
# SPDX-License-Identifier: MIT
#
# usage: PYTHONPATH=build-release/python /usr/bin/python3 bench/python_step.py build-release/vexilant-render [REPEATS]
# For each size the two are run in turn REPEATS times (default 7) and the best rate of each is
# kept, so a busy moment of a shared machine hurts neither side alone. The renderer's own -v
# figure times its generations only (not the start of the process or the file).
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import vexilant

# size: generations per run, about half a second of work on one fast core
WORK = {127: 400_000, 1023: 40_000, 4095: 4_000}


def render_rate(renderer, size, generations, out):
    result = subprocess.run([renderer, "-v", "-s", str(size), "-g", str(generations), "-o", out],
                            capture_output=True, text=True, check=True)
    return float(re.search(r"([0-9.]+) generations/s", result.stderr).group(1))


def python_rate(size, generations):
    g = vexilant.Grid(size=size)
    start = time.perf_counter()
    g.step(generations)
    return generations / (time.perf_counter() - start)


def main():
    renderer = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    with tempfile.TemporaryDirectory() as folder:
        out = str(Path(folder) / "out.bmp")
        print(f"{'N':>5} {'generations':>11} {'vexilant-render gen/s':>22} {'g.step gen/s':>14} {'ratio':>7}")
        for size, generations in WORK.items():
            python_rate(size, min(generations, 100))  # the pool's threads started once, as in a session
            ours, theirs = 0.0, 0.0
            for _ in range(repeats):
                theirs = max(theirs, render_rate(renderer, size, generations, out))
                ours = max(ours, python_rate(size, generations))
            print(f"{size:>5} {generations:>11} {theirs:>22,.0f} {ours:>14,.0f} {ours / theirs:>7.3f}")
    g = vexilant.Grid(size=4095)
    g.step(100)
    best = min(_timed(lambda: g.cells) for _ in range(20))
    print(f"g.cells at N = 4095: {best * 1000:.2f} ms (best of 20)")


def _timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


if __name__ == "__main__":
    main()
