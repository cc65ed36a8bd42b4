# A Grid as numpy expects a value to behave: arrays, indexing, equality, pickles and process pools.
# SPDX-License-Identifier: MIT
import copy
import multiprocessing
import pickle

import numpy as np
import pytest

import pool_work
import vexilant


@pytest.fixture
def grown():
    g = vexilant.Grid(size=21, rule="1357")
    g.step(7)
    return g


def test_arrays_of_the_cells(grown):
    cells = grown.cells
    for array in (np.asarray(grown), np.array(grown), grown.__array__()):
        assert array.dtype == np.uint8 and np.array_equal(array, cells)
    assert np.asarray(grown, dtype=np.float32).dtype == np.float32
    assert np.array_equal(np.asarray(grown, dtype=bool), cells.astype(bool))
    assert np.array_equal(np.stack([grown, grown]), np.stack([cells, cells]))
    assert int(np.sum(grown)) == grown.population
    with pytest.raises(ValueError, match="always copied"):
        grown.__array__(copy=False)


def test_matplotlib_draws_a_grid(grown):
    matplotlib = pytest.importorskip("matplotlib")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots()
    try:
        image = axes.imshow(grown, cmap="gray")
        assert np.array_equal(image.get_array(), grown.cells)
    finally:
        plt.close(figure)


def test_indexing_reads_the_cells(grown):
    cells = grown.cells
    n = grown.size
    for row, column in [(0, 0), (10, 10), (3, 10), (-1, -1), (-n, 4), (n - 1, 0), (np.int64(7), np.uint8(3))]:
        value = grown[row, column]
        assert type(value) is np.uint8 and value == cells[row, column], (row, column)
    for key in [(slice(2, 9), slice(None, None, 2)), 4, -3, (Ellipsis, 5), cells == 1, ([1, 2, 3], [4, 5, 6]),
                (slice(None), [0, -1])]:
        part = grown[key]
        assert np.array_equal(part, cells[key]), key
        assert not part.flags.writeable, key
    assert len(grown) == n and [row.tolist() for row in grown] == cells.tolist()
    assert not next(iter(grown)).flags.writeable


@pytest.mark.parametrize("key,message", [((21, 0), "index 21 is out of bounds for axis 0 with size 21"),
                                         ((0, -22), "index -22 is out of bounds for axis 1 with size 21"),
                                         ((1, 2, 3), "too many indices")])
def test_indexes_outside_are_index_errors(grown, key, message):
    with pytest.raises(IndexError, match=message):
        grown[key]


def test_cells_cannot_be_assigned(grown):
    before = grown.cells
    with pytest.raises(TypeError, match="read-only through indexing"):
        grown[10, 10] = 0
    with pytest.raises(ValueError, match="read-only"):
        grown[0:3, 0:3][:] = 1
    assert np.array_equal(grown.cells, before)


def test_equality_is_of_size_rule_mirror_and_cells():
    def grid(size=21, rule="1357", mirror=None, steps=7, seed=None):
        g = vexilant.Grid(size=size, rule=rule, mirror=mirror)
        if seed is not None:
            g.randomize(seed)
        g.step(steps)
        return g

    g = grid()
    assert g == grid() and g == g and g == g.copy() and not g != grid()
    for other in (grid(steps=8), grid(size=23), grid(rule="13579"), grid(mirror=True), grid(seed=3)):
        assert g != other and not g == other
    assert g != "a grid" and g != g.cells.tolist()
    # The same state reached at another generation is the same value: find_cycle's repeat.
    start = vexilant.Grid(size=41, rule="0234")
    preperiod, period = start.find_cycle()
    first, again = start.copy(), start.copy()
    first.step(preperiod)
    again.step(preperiod + period)
    assert first == again and first.generation != again.generation
    again.step()
    assert first != again
    with pytest.raises(TypeError, match="unhashable"):
        hash(g)
    assert vexilant.Grid.__hash__ is None


@pytest.mark.parametrize("size,rule,mirror,seed,steps", [(1, "12359", None, None, 0), (9, "", None, None, 4),
                                                         (31, "135", True, 7, 11), (64, "0123", None, 2**64 - 1, 3),
                                                         (255, "12359", None, 5, 40)])
def test_pickles_and_copies_keep_the_whole_grid(size, rule, mirror, seed, steps):
    g = vexilant.Grid(size=size, rule=rule, mirror=mirror)
    if seed is not None:
        g.randomize(seed)
    g.step(steps)
    for back in [pickle.loads(pickle.dumps(g, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)] + [
            copy.copy(g), copy.deepcopy(g)]:
        assert back == g and back is not g
        assert (back.size, back.rule, back.mirror, back.generation) == (g.size, g.rule, g.mirror, g.generation)
        here = g.copy()
        back.step()
        here.step()
        assert back == here and back.generation == here.generation


@pytest.mark.parametrize("state,error,message", [
    ((2, 0, b"\0\0"), ValueError, "not one this version reads"),
    ((1, 0, b"\0"), ValueError, "holds 2 bytes of cells, not 1"),
    ((1, -1, b"\0\0"), vexilant.InvalidValue, "generation=-1 is out of range"),
    ([1, 0, b"\0\0"], TypeError, "a tuple"),
    ((1, 0, "xx"), TypeError, "a tuple"),
])
def test_a_bad_state_is_refused_and_changes_nothing(state, error, message):
    g = vexilant.Grid(size=9)  # 15 stored cells: 2 bytes
    with pytest.raises(error, match=message):
        g.__setstate__(state)
    assert g == vexilant.Grid(size=9) and g.generation == 0


def test_a_spawned_pool_steps_pickled_grids_as_they_step_at_home():
    grids = []
    for size, rule, mirror, seed in [(63, "12359", None, None), (127, "135", True, 9), (1023, "1357", None, 4)]:
        g = vexilant.Grid(size=size, rule=rule, mirror=mirror)
        if seed is not None:
            g.randomize(seed)
        grids.append(g)
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        away = pool.starmap(pool_work.step, [(g, 25) for g in grids])
    for g in grids:
        g.step(25)
    assert away == grids
    assert [a.generation for a in away] == [25, 25, 25]
