# numpy's and pickle's conventions for vexilant.Grid: arrays, indexing, pickling, whole runs.
# SPDX-License-Identifier: MIT
"""The parts of vexilant.Grid written in Python, put on the class by the package.

A grid stores one eighth of its cells (the rest follow by symmetry), so every array of its
cells is made anew: np.asarray(g), g[i, j] and g[a:b, c:d] read the grid as it is at that
moment, and no array is a view into it. It offers __array__ rather than the buffer
protocol or __array_interface__, which would need an N x N copy that stays alive with it.
"""

import operator

import numpy as np

from ._progress import reporting
from ._vexilant import Grid

# The form of the state a pickle holds: (STATE_FORM, generation, the stored eighth's bits).
STATE_FORM = 1


def __array__(self, dtype=None, copy=None):
    """The cells as a new (size, size) array, uint8 unless dtype is given: np.asarray(g),
    plt.imshow(g). copy=False is refused (ValueError): no array can share the grid's memory."""
    if copy is False:
        raise ValueError("a Grid's cells are always copied into an array: it stores one eighth of them")
    cells = self.cells
    return cells if dtype is None else cells.astype(dtype, copy=False)


def _index(key):
    """The int that key stands for, or None when numpy alone can say what it selects."""
    if isinstance(key, (bool, np.bool_)):
        return None
    try:
        return operator.index(key)
    except TypeError:
        return None


def __getitem__(self, key):
    """g[row, column] is the cell (numpy.uint8, 0 or 1), read from the grid alone; anything
    else numpy takes (g[a:b, c:d], g[row], g[mask]) is a read-only array of the cells. The
    grid does not change through them."""
    if isinstance(key, tuple) and len(key) == 2:
        position = [_index(k) for k in key]
        if None not in position:
            n = self.size
            for axis, i in enumerate(position):
                if not -n <= i < n:
                    raise IndexError(f"index {i} is out of bounds for axis {axis} with size {n}")
            row, column = (i + n if i < 0 else i for i in position)
            return np.uint8(self._cell(row, column))
    part = self.cells[key]
    if isinstance(part, np.ndarray):
        part.flags.writeable = False
    return part


def __setitem__(self, key, value):
    """Refused: the cells keep the eight symmetries of the square, so one cell alone cannot change."""
    raise TypeError("a Grid's cells are read-only through indexing (they keep the eight symmetries): change "
                    "them with invert(), invert_centre(), randomize() or dual(), or make a grid with "
                    "Grid.from_cells(array)")


def __len__(self):
    """size: the rows, as len() of the array."""
    return self.size


def __iter__(self):
    """The rows, top first, as read-only arrays of one copy of the cells."""
    cells = self.cells
    cells.flags.writeable = False
    return iter(cells)


def __reduce__(self):
    """Pickling: size, rule and mirror mode make the grid, the state sets its generation and
    cells. The grid is read in one go, so a pickle is of one generation even while other
    threads step it."""
    size, rule, mirror, generation, bits = self._state()
    return (Grid, (size, rule, mirror), (STATE_FORM, generation, bits))


def __setstate__(self, state):
    """Sets the generation and the cells from __reduce__'s state, on a grid of its size."""
    self._set_state(state)


def population_series(self, generations, *, progress=None):
    """The population of the next generations: a numpy int64 array of generations + 1
    values, the first the grid's own population now. The grid does not change.

    progress: None, True (a bar on stderr) or a callable progress(done, total), in
    generations. Ctrl+C stops it within a fraction of a second."""
    with reporting(progress, "population", "gen") as report:
        return self._population_series(generations, report)


def history(self, generations, every=1, *, progress=None):
    """The run ahead as one numpy uint8 array (T, size, size): the cells now and every
    every-th generation after, up to generations more, T = generations // every + 1.

    The grid is left generations on, as g.step(generations) leaves it (at the last frame
    when every divides generations). A history that the memory cannot hold is refused
    with a MemoryError saying what it needs, before anything is stepped. progress is as
    population_series takes it, in generations; Ctrl+C stops it within a fraction of a
    second, the grid at a whole generation."""
    with reporting(progress, "history", "gen") as report:
        return self._history(generations, every, report)


for _name in ("__array__", "__getitem__", "__setitem__", "__len__", "__iter__", "__reduce__", "__setstate__",
              "population_series", "history"):
    setattr(Grid, _name, globals()[_name])
del _name
