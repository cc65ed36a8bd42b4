# Grids on several threads, one grid shared by threads, Ctrl+C during a long step, and fork.
# SPDX-License-Identifier: MIT
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import vexilant
from conftest import run_python

CASES = [(127, "12359", 40), (1023, "1357", 30), (255, "135m", 60), (511, "12359", 25)]


def reference(size, rule, generations):
    g = vexilant.Grid(size=size, rule=rule)
    g.step(generations)
    return g.cells


def test_grids_on_several_threads_at_once():
    expected = [reference(*case) for case in CASES]
    results = [None] * (2 * len(CASES))

    def work(i):
        results[i] = reference(*CASES[i % len(CASES)])

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
        assert not t.is_alive()
    for i, got in enumerate(results):
        assert np.array_equal(got, expected[i % len(CASES)]), CASES[i % len(CASES)]


def test_one_grid_from_several_threads_is_serialised():
    g = vexilant.Grid(size=1023, rule="12359")
    seen = []

    def stepper():
        for _ in range(20):
            g.step(3)

    def reader():
        for _ in range(40):
            a = g.cells
            seen.append((a.shape, bool(np.array_equal(a, a[::-1, ::-1])), g.population >= 0))
            g.copy()

    threads = [threading.Thread(target=stepper) for _ in range(3)] + [threading.Thread(target=reader)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
        assert not t.is_alive()
    assert g.generation == 3 * 20 * 3
    assert np.array_equal(g.cells, reference(1023, "12359", 180))
    assert all(s == ((1023, 1023), True, True) for s in seen)


CHILD_STEP = """
import sys, threading, time, vexilant
g = vexilant.Grid(size=1023)
def announce():  # once the step has surely begun
    while g.generation == 0:
        time.sleep(0.001)
    print("stepping", flush=True)
threading.Thread(target=announce, daemon=True).start()
try:
    g.step(10**12)
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
done = g.generation
check = vexilant.Grid(size=1023)
check.step(done)
same = (check.cells == g.cells).all()
print("at", done, "same" if same else "different", flush=True)
"""


def test_ctrl_c_stops_a_long_step_at_a_whole_generation():
    child = subprocess.Popen([sys.executable, "-c", CHILD_STEP], stdout=subprocess.PIPE, text=True,
                             env=run_python_env())
    guard = threading.Timer(60, child.kill)  # a child that never announces does not hang the run
    guard.start()
    try:
        assert child.stdout.readline().strip() == "stepping"
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        guard.cancel()
        child.kill()
    lines = out.split("\n")
    word, when = lines[0].split()
    assert word == "interrupted"
    assert float(when) - sent < 0.5  # the chunks between signal checks last some 20 ms
    at = lines[1].split()
    assert at[0] == "at" and int(at[1]) > 0 and at[2] == "same"
    assert child.returncode == 0


def run_python_env():
    import os
    from pathlib import Path
    return dict(os.environ, PYTHONPATH=str(Path(vexilant.__file__).resolve().parents[1]))


CHILD_FORK = """
import multiprocessing, os, sys
import vexilant
def grow(size):
    return vexilant.grow(size=size, rule="1357", generations=40).tobytes()
before = {size: grow(size) for size in (127, 1023)}  # the pool's workers run in the parent
pid = os.fork()
if pid == 0:
    ok = all(grow(size) == cells for size, cells in before.items())
    os._exit(0 if ok else 3)
_, status = os.waitpid(pid, 0)
print("fork", os.waitstatus_to_exitcode(status), flush=True)
with multiprocessing.get_context("fork").Pool(2) as pool:
    got = pool.map(grow, [1023, 127, 1023])
print("pool", got == [before[1023], before[127], before[1023]], flush=True)
"""


def test_fork_after_use():
    result = run_python(CHILD_FORK, timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[:2] == ["fork 0", "pool True"]
