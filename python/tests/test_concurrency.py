# Grids on several threads, one grid shared by threads, Ctrl+C during a long step, and fork.
# SPDX-License-Identifier: MIT
import copy
import pickle
import threading

import numpy as np
import pytest

import vexilant
from conftest import run_python
from interrupting import interrupt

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
    sent, lines, returncode = interrupt(CHILD_STEP, under_way="stepping")
    word, when = lines[0].split()
    assert word == "interrupted"
    assert float(when) - sent < 0.5  # the chunks between signal checks last some 20 ms
    at = lines[1].split()
    assert at[0] == "at" and int(at[1]) > 0 and at[2] == "same"
    assert returncode == 0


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


# Forks while four threads step two grids in long steps (rule 0234 on 511 cells runs into a cycle of 4 after 258
# generations, so a generation count names its cells); each child checks that the grids it got
# hold the cells of their generation, steps them on and checks again. A grid mutex held at a fork
# would hang the child; a generation half stepped would give it wrong cells.
FORK_WHILE_STEPPING = """
import hashlib, os, threading, time, vexilant
SIZE, RULE, PREPERIOD, PERIOD = 511, "0234", 258, 4
def digest(cells):
    return hashlib.sha1(cells.tobytes()).hexdigest()
states = [digest(frame) for frame in vexilant.Grid(SIZE, RULE).history(PREPERIOD + PERIOD)]
def expected(n):
    return states[n if n < PREPERIOD else PREPERIOD + (n - PREPERIOD) % PERIOD]
grids = [vexilant.Grid(SIZE, RULE) for _ in range(2)]
running = True
def work(g):
    while running:
        g.step(1000)  # in chunks of some 20 ms, each with the grid's mutex held
threads = [threading.Thread(target=work, args=(g,)) for g in grids for _ in range(2)]
for t in threads:
    t.start()
outcomes = []
for _ in range(25):
    time.sleep(0.002)
    pid = os.fork()
    if pid == 0:
        for g in grids:
            n = g.generation
            if digest(g.cells) != expected(n):
                os._exit(3)
            g.step(2)
            if g.generation != n + 2 or digest(g.cells) != expected(n + 2):
                os._exit(4)
        os._exit(0)
    deadline = time.monotonic() + 20
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            outcomes.append(os.waitstatus_to_exitcode(status))
            break
        if time.monotonic() > deadline:
            outcomes.append("hung")
            os.kill(pid, 9)
            os.waitpid(pid, 0)
            break
        time.sleep(0.002)
running = False
for t in threads:
    t.join()
print(outcomes, min(g.generation for g in grids) > PREPERIOD)
"""


def test_a_child_forked_while_threads_step_uses_their_grids():
    result = run_python(FORK_WHILE_STEPPING, timeout=240)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split("\n")[0] == f"{[0] * 25} True"


# Every public call on a Grid that Grid.__new__ made without __init__, and the call's arguments.
UNMADE_CALLS = {
    "step": lambda g: g.step(1), "population_series": lambda g: g.population_series(2),
    "history": lambda g: g.history(2), "find_cycle": lambda g: g.find_cycle(), "jump": lambda g: g.jump(5),
    "copy": lambda g: g.copy(), "invert": lambda g: g.invert(), "invert_centre": lambda g: g.invert_centre(),
    "randomize": lambda g: g.randomize(1), "dual": lambda g: g.dual(), "to_rle": lambda g: g.to_rle(),
    "save": lambda g: g.save("unmade.png"), "generation": lambda g: g.generation, "size": lambda g: g.size,
    "rule": lambda g: g.rule, "rule_bs": lambda g: g.rule_bs, "mirror": lambda g: g.mirror,
    "cells": lambda g: g.cells, "population": lambda g: g.population,
    "set rule": lambda g: setattr(g, "rule", "1"), "set mirror": lambda g: setattr(g, "mirror", True),
    "==": lambda g: g == vexilant.Grid(size=9), "== (reflected)": lambda g: vexilant.Grid(size=9) == g,
    "[]": lambda g: g[0, 0], "[:]": lambda g: g[:], "len": len, "iter": iter, "array": np.asarray,
    "pickle": pickle.dumps, "copy.copy": copy.copy, "copy.deepcopy": copy.deepcopy,
    "picture": lambda g: g._repr_png_(), "__setstate__": lambda g: g.__setstate__((1, 0, b"")),
}


def test_an_uninitialised_grid_is_refused_in_every_call(tmp_path, monkeypatch):
    public = {name for name in dir(vexilant.Grid) if not name.startswith("_")} - {"from_cells", "from_rle"}
    assert public <= set(UNMADE_CALLS), public - set(UNMADE_CALLS)
    monkeypatch.chdir(tmp_path)
    unmade = vexilant.Grid.__new__(vexilant.Grid)
    for name, call in UNMADE_CALLS.items():
        with pytest.raises(TypeError, match="never initialised"):
            call(unmade)
    assert repr(unmade) == "vexilant.Grid (never initialised)"
    assert list(tmp_path.iterdir()) == []
    # A subclass that forgets to call Grid.__init__ is refused as it is made.
    class Forgetful(vexilant.Grid):
        def __init__(self):
            pass

    with pytest.raises(TypeError, match="__init__"):
        Forgetful()
