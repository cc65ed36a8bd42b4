# The long calls: a run's history as one array, progress reported, Ctrl+C within a fraction of a second.
# SPDX-License-Identifier: MIT
import numpy as np
import pytest

import vexilant
from conftest import run_python
from interrupting import REPORTING_CHILD, interrupt


@pytest.mark.parametrize("generations,every", [(0, 1), (6, 1), (9, 3), (10, 3), (4, 10), (3, 2**64 - 1)])
def test_history_holds_every_every_th_generation(generations, every):
    g = vexilant.Grid(size=31, rule="1357", mirror=True)
    g.randomize(3)
    g.step(2)
    walker = g.copy()
    frames = g.history(generations, every=every)
    assert frames.dtype == np.uint8 and frames.shape == (generations // every + 1, 31, 31)
    for k, frame in enumerate(frames):
        assert walker.generation == 2 + k * every
        assert np.array_equal(frame, walker.cells), k
        walker.step(min(every, 10**6))
    assert g.generation == 2 + generations
    stepped = vexilant.Grid.from_cells(frames[0], rule="1357", mirror=True)
    stepped.step(generations)
    assert g == stepped


def test_a_history_too_large_for_the_memory_is_refused_before_it_steps():
    g = vexilant.Grid(size=1001)
    with pytest.raises(MemoryError, match=r"needs 1000000000000 \+ 1 frames of 1001 x 1001 cells, .* MiB"):
        g.history(10**12)
    with pytest.raises(MemoryError, match="more than 8 EiB"):
        g.history(2**64 - 1)
    assert g.generation == 0 and g == vexilant.Grid(size=1001)


@pytest.mark.parametrize("call,error,message", [
    (lambda g: g.history(5, every=0), vexilant.InvalidValue, "every=0 is out of range: it goes from 1 to"),
    (lambda g: g.history(5, every=1.0), TypeError, "every must be an int, not float"),
    (lambda g: g.history(-1), vexilant.InvalidValue, "generations=-1 is out of range"),
    (lambda g: g.history(5, progress="yes"), TypeError, "progress must be None, True, False or a callable"),
    (lambda g: g.population_series(5, progress=1), TypeError, "progress must be"),
    (lambda g: vexilant.atlas(rules=[1], progress=[]), TypeError, "progress must be"),
])
def test_refusals_of_the_long_calls(call, error, message):
    g = vexilant.Grid(size=9)
    with pytest.raises(error, match=message):
        call(g)
    assert g.generation == 0


@pytest.mark.parametrize("call,total", [
    (lambda g, report: g.population_series(3000, progress=report), 3000),
    (lambda g, report: g.history(3000, every=1000, progress=report), 3000),
    (lambda g, report: vexilant.atlas(rules=range(200), size=127, progress=report), 200),
    (lambda g, report: vexilant.census(rules=range(40), sizes=[31, 33], progress=report), 80),
])
def test_progress_counts_up_to_the_total(call, total):
    heard = []
    call(vexilant.Grid(size=511, rule="12359"), lambda done, of: heard.append((done, of)))
    assert heard[-1] == (total, total)
    assert all(of == total for _, of in heard)
    dones = [done for done, _ in heard]
    assert dones == sorted(dones)


def test_an_exception_from_progress_stops_the_call():
    g = vexilant.Grid(size=255)

    def refuse(done, total):
        raise RuntimeError(f"stop at {done} of {total}")

    with pytest.raises(RuntimeError, match=r"stop at \d+ of 1000000000000"):
        g.history(10**12, every=10**11, progress=refuse)
    assert 0 < g.generation < 10**12  # left at a whole generation, as Ctrl+C leaves it
    with pytest.raises(RuntimeError, match="of 1000000000"):
        g.population_series(10**9, progress=refuse)


BAR = """
import sys
if sys.argv[1] == "plain":
    sys.modules["tqdm"] = None  # as if tqdm were not installed
import vexilant
vexilant.Grid(size=63).population_series(500, progress=True)
vexilant.atlas(rules=range(8), size=15, progress=True)
vexilant.census(rules=range(6), sizes=[15], progress=True)
print("done")
"""


@pytest.mark.parametrize("kind", ["plain", "tqdm"])
def test_progress_true_draws_a_bar_on_stderr(kind):
    if kind == "tqdm":
        pytest.importorskip("tqdm")
    result = run_python(BAR, args=[kind])
    assert result.returncode == 0, result.stderr
    assert result.stdout == "done\n"
    lines = result.stderr.replace("\r", "\n").splitlines()
    assert any("population" in line and "100%" in line and "500/500" in line for line in lines), result.stderr
    assert any("atlas" in line and "100%" in line and "8/8" in line for line in lines), result.stderr
    assert any("census" in line and "100%" in line and "6/6" in line for line in lines), result.stderr
    if kind == "plain":
        assert "[" + "#" * 30 + "]" in result.stderr


# Each call would run for minutes; the child says when it is under way (its first progress
# report), the test sends SIGINT and the child says when the call ended.
CHILD = REPORTING_CHILD + """
g = vexilant.Grid(size=1023)
try:
    if sys.argv[1] == "atlas":
        vexilant.atlas(rules=range(1024), size=1023, generations=2000, progress=report)
    elif sys.argv[1] == "census":
        vexilant.census(rules=range(1024), sizes=[1023], cycle_limit=10**6, progress=report)
    elif sys.argv[1] == "history":
        g.history(10**9, every=10**8, progress=report)
    else:
        g.population_series(10**9, progress=report)
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
print("at", g.generation, flush=True)
"""


@pytest.mark.parametrize("call", ["atlas", "census", "history", "population_series"])
def test_ctrl_c_stops_a_long_call(call):
    sent, lines, returncode = interrupt(CHILD, [call])
    interrupted, at = (line.split() for line in lines)
    assert interrupted[0] == "interrupted" and returncode == 0
    # The work stops at its next generation or thumbnail: far sooner than the call would end
    # (python/bench/interrupt_latency.py measures how soon).
    assert float(interrupted[1]) - sent < 1.0
    assert at[0] == "at" and (int(at[1]) > 0) == (call == "history")
