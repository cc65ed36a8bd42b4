# The orbit from Python: populations, the exact cycle and the far future, against plain stepping.
# SPDX-License-Identifier: MIT
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
import pytest

import vexilant


@pytest.mark.parametrize("rule,size,mirror", [("12359", 9, False), ("12359", 15, True), ("1357", 31, False),
                                              ("135m", 27, True), ("0234", 41, False)])
def test_the_cycle_repeats_and_no_earlier_state_does(rule, size, mirror):
    g = vexilant.Grid(size=size, rule=rule, mirror=mirror)
    found = g.find_cycle(100000)
    assert found is not None
    preperiod, period = found
    assert period >= 1
    # Every state up to the cycle's end, stepped plainly: the first repeat is the one reported.
    states = []
    walker = g.copy()
    for _ in range(preperiod + period + 1):
        states.append(walker.cells.tobytes())
        walker.step()
    assert states[preperiod] == states[preperiod + period]
    assert len(set(states[:preperiod + period])) == preperiod + period
    assert g.generation == 0, "the search leaves the grid as it is"


def test_population_series_counts_the_picture_of_every_generation():
    g = vexilant.Grid(size=63, rule="12359")
    series = g.population_series(20)
    assert series.dtype == np.int64 and series.shape == (21,)
    walker = g.copy()
    for expected in series:
        assert int(walker.cells.sum()) == expected
        walker.step()
    assert g.generation == 0


def test_jump_to_the_far_future_equals_stepping_to_the_reduced_generation():
    g = vexilant.Grid(size=41, rule="0234")
    preperiod, period = g.find_cycle()
    far = 10**18
    reduced = far if far < preperiod else preperiod + (far - preperiod) % period
    jumped = g.copy()
    jumped.jump(far)
    assert jumped.generation == far
    stepped = g.copy()
    stepped.step(reduced)
    assert np.array_equal(jumped.cells, stepped.cells)
    with pytest.raises(ValueError, match="before"):
        jumped.jump(5)
    assert vexilant.Grid(size=5, rule="1").find_cycle(1) is None  # the centre flips: period 2, not 1
    with pytest.raises(vexilant.InvalidValue, match="limit=0 is out of range"):
        vexilant.Grid(size=5).find_cycle(0)


def test_census_rows_are_the_renderers(tmp_path, renderer):
    """The rows equal vexilant-render --census's CSV, cell for cell, for rules, sizes and seeds."""
    out = tmp_path / "census.csv"
    renderer("--census", "--rules", "0-40,12359m", "-s", "31,33", "-x", "5,7", "--cycle-limit", "3000",
           "-o", str(out))
    lines = out.read_text().splitlines()
    header = lines[0].split(",")
    rows = vexilant.census(rules="0-40,12359m", sizes=(31, 33), seeds=(5, 7), cycle_limit=3000)
    assert len(rows) == len(lines) - 1

    def text(value):
        if value is None:
            return ""
        if isinstance(value, bool):
            return "1" if value else "0"
        return str(value)

    assert [",".join(text(row[name]) for name in header) for row in rows] == lines[1:]
    assert {row["class"] for row in rows} <= {"dies out", "fills", "still", "oscillates", "no cycle"}


def test_a_far_jump_goes_in_the_orbits_own_time_and_counts_exactly():
    # Rule 089 at 1023 runs 91191 generations into a cycle of 12: 10**18 is generation 91192's cells.
    g = vexilant.Grid(size=1023, rule="089")
    g.jump(10**18)
    near = vexilant.Grid(size=1023, rule="089")
    near.jump(91192, limit=1)  # past a limit of 1 it steps every generation
    assert g.generation == 10**18 and np.array_equal(g.cells, near.cells)
    for count in (2**53 + 1, 2**63, 2**64 - 1):
        h = vexilant.Grid(size=25, rule="1357")
        h.jump(count)
        assert h.generation == count
        assert f"Gen={count}\n" in h.to_rle()
        assert vexilant.Grid.from_rle(h.to_rle()).generation == count


CHILD_JUMP = """
import sys, threading, time, vexilant
g = vexilant.Grid(size=1023, rule="12359")  # no cycle within reach of this test
g.step(5)
threading.Timer(0.3, lambda: print("jumping", flush=True)).start()
try:
    g.jump(10**18)
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), g.generation, flush=True)
"""


def test_ctrl_c_stops_a_far_jump_leaving_the_grid_as_it_was():
    env = dict(os.environ, PYTHONPATH=str(Path(vexilant.__file__).resolve().parents[1]))
    child = subprocess.Popen([sys.executable, "-c", CHILD_JUMP], stdout=subprocess.PIPE, text=True, env=env)
    try:
        assert child.stdout.readline().strip() == "jumping"
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        child.kill()
    word, when, generation = out.split()
    assert word == "interrupted" and float(when) - sent < 1.0 and int(generation) == 5
