# The orbit from Python: populations, the exact cycle and the far future, against plain stepping.
# SPDX-License-Identifier: MIT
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
