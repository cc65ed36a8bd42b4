# The vexilant package: the symmetric block-sum automaton of Vexilant, its cells as numpy arrays.
# SPDX-License-Identifier: MIT
"""Grow, edit, look at and save the symmetric block-sum automaton of Vexilant.

A cell's next state is the rule's entry for the number of live cells in its
3 x 3 block, itself included; the grid is N x N with N odd and always keeps
the eight symmetries of the square about its centre cell.

    >>> import vexilant
    >>> g = vexilant.Grid(size=127, rule="12359")   # the centre cell live
    >>> g.step(63)
    >>> g.cells.shape, g.population > 0
    ((127, 127), True)
    >>> g.save("grown.png")                          # as vexilant-render writes it

grow() and atlas() make the renderer's pictures in one call, and census() its census.

The module's values: __version__ is Vexilant's version ("0.20"); CENSUS_COLUMNS
the census table's column names, in order; display_scale the pixels a cell of a
grid's picture in a notebook (None: the least whole factor that makes the
picture DISPLAY_WIDTH, 256, pixels wide or more).
"""

import gzip
import os
import warnings
from collections.abc import Iterable

import numpy as np

from . import _grid_protocols, _vexilant
from ._progress import reporting

__all__ = ["Grid", "InvalidValue", "default_cycle_limit", "grow", "atlas", "census", "display_scale", "__version__"]

__version__ = _vexilant.VERSION

Grid = _vexilant.Grid

InvalidValue = _vexilant.InvalidValue
default_cycle_limit = _vexilant.default_cycle_limit


def _path_text(path):
    try:
        name = os.fspath(path)
    except TypeError:
        raise TypeError(f"the file name must be a str or a path, not {type(path).__name__}") from None
    return os.fsdecode(name) if isinstance(name, bytes) else name


def _save(self, path, *, color0="#000000", color1="#ffffff", format=None):
    """Writes the picture as a .png, .bmp or .gif file, or the cells as Golly's RLE (.rle).

    The form is the one the name's extension names (in any case), else format
    ("png", "bmp", "gif" or "rle"), as vexilant-render -o and --format decide it;
    a name that says one form and a format that says another are refused. The
    bytes are those vexilant-render writes for the same grid (the PNG's text
    chunks name the rule, the generation, the size and the mirror mode; a GIF is
    one frame). color0 is the dead cells' colour and color1 the live cells',
    each as text ("#rgb", "#rrggbb", "0xrrggbb", decimal), an int 0xRRGGBB or an
    (r, g, b) triple. The file is written whole or not at all (OSError), a band
    of rows or a piece of text at a time as it is made: a large grid's picture
    or pattern is never held in memory whole."""
    warning = self._save(_path_text(path), format, color0, color1)
    if warning:
        warnings.warn(warning, stacklevel=2)


def _to_rle(self):
    """The cells as Golly's extended RLE text, as vexilant-render writes a .rle file.

    The centre cell sits at Golly's origin; "#C" lines give the rule, the
    generation and the mirror mode; in mirror mode the grid is the torus
    T(N-1),(N-1). A rule with B0 (block sum 0) is warned of: Golly runs it
    differently on a bounded grid."""
    text, warning = self._to_rle()
    if warning:
        warnings.warn(warning, stacklevel=2)
    return text


# The least width, in pixels, of a grid's picture in a notebook.
DISPLAY_WIDTH = 256

# Each cell's pixels across in a notebook's picture of a grid; None: the least whole factor that
# makes the picture DISPLAY_WIDTH pixels wide or more (1 from 256 cells on).
display_scale = None


def _repr_png_(self):
    """The picture as PNG bytes, which Jupyter shows for a grid: each cell k x k pixels, k
    vexilant.display_scale when it is set to a whole number, else the smallest whole factor that
    makes the picture DISPLAY_WIDTH (256) pixels wide or more."""
    scale = display_scale
    if scale is None:
        scale = max(1, -(-DISPLAY_WIDTH // self.size))
    return self._picture_bytes(0x000000, 0xFFFFFF, scale)


def _repr(self):
    if not _vexilant._is_initialised(self):
        return "vexilant.Grid (never initialised)"
    return (f"vexilant.Grid(size={self.size}, rule={self.rule!r}, mirror={self.mirror}) "
            f"at generation {self.generation}, {self.population} live")


def _images(cells):
    """The seven other images of the square array under the symmetries of the square."""
    return (cells[:, ::-1], cells[::-1, :], cells[::-1, ::-1],
            cells.T, cells.T[:, ::-1], cells.T[::-1, :], cells.T[::-1, ::-1])


def _first_break(cells):
    """(row, column, image row, image column) of the first live cell, in reading order, with a
    dead mirror image; None when the cells keep the eight symmetries."""
    broken = np.zeros(cells.shape, dtype=bool)
    for image in _images(cells):
        broken |= (cells == 1) & (image == 0)
    if not broken.any():
        return None
    row, column = (int(i) for i in np.argwhere(broken)[0])
    n = cells.shape[0] - 1
    # The same images, as positions: where in the array each one reads cell (row, column) from.
    for r, c in ((row, n - column), (n - row, column), (n - row, n - column), (column, row),
                 (n - column, row), (column, n - row), (n - column, n - row)):
        if cells[r, c] == 0:
            return row, column, r, c
    raise AssertionError("a broken cell has a dead image")


def _from_cells(cls, cells, rule="12359", mirror=None, symmetrize=False):
    """A grid at generation 0 from a square array of odd side holding 0 and 1.

    The array (any integer or bool dtype, or floats that are exactly 0 or 1) must
    keep the eight symmetries of the square about its centre, or, with
    symmetrize=True, it becomes the union of its eight images. Anything else is
    refused with a ValueError that names the first cell at fault."""
    if isinstance(cells, Grid):
        raise TypeError("from_cells takes an array; use grid.copy() to copy a grid")
    array = np.asarray(cells)
    if array.dtype == object or not (np.issubdtype(array.dtype, np.number) or array.dtype == bool):
        raise TypeError(f"the cells must be an array of numbers, not of {array.dtype}")
    if array.ndim != 2 or array.shape[0] != array.shape[1]:
        raise ValueError(f"the cells must be a square array, not one of shape {array.shape}")
    n = array.shape[0]
    if n % 2 == 0:
        raise ValueError(f"the cells must have an odd side, not {n}: the grid has a centre cell")
    bad = np.argwhere((array != 0) & (array != 1))
    if len(bad):
        row, column = (int(i) for i in bad[0])
        raise ValueError(f"the cell at row {row}, column {column} is {array[row, column]!r}: a cell is 0 or 1")
    cells01 = np.ascontiguousarray(array, dtype=np.uint8)
    if symmetrize:
        union = cells01.copy()
        for image in _images(cells01):
            union |= image
        cells01 = np.ascontiguousarray(union)
    else:
        broken = _first_break(cells01)
        if broken is not None:
            row, column, image_row, image_column = broken
            raise ValueError(
                f"the cells do not keep the eight symmetries of the square: the live cell at row {row}, "
                f"column {column} has a dead mirror image at row {image_row}, column {image_column} "
                "(symmetrize=True joins the eight images)")
    return cls._from_checked_cells(cells01, rule, mirror)


def _from_rle(cls, text, size=None, symmetrize=False, rule=None, mirror=None):
    """A grid from a Golly pattern, placed as vexilant-render's --pattern and the page place it.

    The text is RLE, plaintext (.cells), Life 1.05, Life 1.06 or two-state
    macrocell, as str or bytes (gzip-compressed bytes are decompressed). A file
    with "#CXRLE Pos" (Vexilant writes it) puts its (0, 0) at the grid's centre;
    any other pattern's box is centred on the grid. Its "#CXRLE Gen" is the
    grid's generation.

    The file's rule is used unless rule is given; it must be a block-sum rule
    (else ValueError, saying why), and a file naming none has Golly's default
    B3/S23, which is none. The grid is size when given; else the file's own
    bounded grid (":P41,41") or torus (":T40,40", the mirror grid of 41); else
    127, or the smallest grid that holds the pattern when it does not fit in
    127. Mirror mode is mirror (or an "m" in rule) when given, else on for a
    torus. A pattern that does not keep the eight symmetries is refused with the
    first cell that breaks them, unless symmetrize=True asks for the union of
    its eight images."""
    if isinstance(text, (bytes, bytearray)):
        data = bytes(text)
        if data[:2] == b"\x1f\x8b":
            data = gzip.decompress(data)
        text = data.decode("utf-8", errors="replace")
    if not isinstance(text, str):
        raise TypeError(f"the pattern must be RLE text (str or bytes), not {type(text).__name__}")
    grid, warning = cls._from_rle(text, size, bool(symmetrize), rule, mirror)
    if warning:
        warnings.warn(warning, stacklevel=2)
    return grid


Grid.save = _save
Grid.to_rle = _to_rle
Grid._repr_png_ = _repr_png_
Grid.__repr__ = _repr
Grid.from_cells = classmethod(_from_cells)
Grid.from_rle = classmethod(_from_rle)


def _copy(self):
    """An independent grid, as copy()."""
    return self.copy()


def _deepcopy(self, memo):
    """An independent grid, as copy(): a grid holds no Python objects."""
    return self.copy()


Grid.__copy__ = _copy
Grid.__deepcopy__ = _deepcopy


def grow(rule="12359", size=_vexilant.DEFAULT_GRID_SIZE, generations=None, mirror=None, seed=None):
    """The cells, as a numpy uint8 array (size, size), that vexilant-render draws.

    The rule is grown from the single centre cell, or from the symmetric random
    fill of seed (as -x), for generations (default size // 2, the viewer's
    start-up growth)."""
    grid = Grid(size=size, rule=rule, mirror=mirror)
    if seed is not None:
        grid.randomize(seed)
    if generations is None:
        generations = grid.size // 2
    grid.step(generations)
    return grid.cells


def _atlas_rules(rules, mirror):
    """(atlas index, mirror) of each rule: indexes, rule texts, or one text in --rules form.

    An int is always an atlas index, 0 to 1023; one beyond (1357) is refused, not read as the
    digits it looks like, which are the text "1357"."""
    if mirror is not None and not isinstance(mirror, bool):
        raise TypeError(f"mirror must be True, False or None, not {type(mirror).__name__}")
    if isinstance(rules, str):
        return _vexilant._read_rule_list(rules, mirror)
    if not isinstance(rules, Iterable):
        raise TypeError(f"rules must be atlas indexes, rule texts or a --rules list, not {type(rules).__name__}")
    out = []
    for rule in rules:
        if isinstance(rule, str):
            out.extend(_vexilant._read_rule_list(rule, mirror))
        elif isinstance(rule, (int, np.integer)) and not isinstance(rule, bool):
            out.append((_vexilant._atlas_index(int(rule)), bool(mirror)))
        else:
            raise TypeError(f"an atlas rule is an index 0 to 1023 or a rule text, not {rule!r}")
    return out


def atlas(rules=range(1024), size=63, generations=None, *, mirror=None, columns=32,
          color0="#000000", color1="#ffffff", progress=None):
    """The rule atlas that vexilant-render --atlas draws, as an RGB array (height, width, 3).

    rules: atlas indexes as ints 0 to 1023 (index i holds block sum b when bit
    b of i is set; an int is never read as digits: 1357 is refused, the rule of
    block sums 1, 3, 5 and 7 is the text "1357"), rule texts ("1357m", "m" for
    mirror mode, "none" for the rule with no block sum), or one text in --rules
    form ("12359,1357,0-511"). Each is grown from the centre cell at size for
    generations (default size // 2) and drawn with its rule bar under it,
    columns thumbnails a row. progress: None, True (a bar on stderr) or a callable
    progress(done, total), in thumbnails. Ctrl+C stops it within a fraction of a
    second."""
    chosen = _atlas_rules(rules, mirror)
    with reporting(progress, "atlas", "rule") as report:
        return _vexilant._atlas(chosen, size, generations, columns, color0, color1, report)


# The census table's column names, in order.
CENSUS_COLUMNS = tuple(column[0] for column in _vexilant.CENSUS_COLUMNS)

# The pandas dtype of each column type: integers as the nullable Int64 (a missing seed, preperiod
# or period is pd.NA, and 1 stays 1, not 1.0), flags as bool, text as str objects.
_FRAME_DTYPES = {"integer": "Int64", "flag": "bool", "text": "object"}


def _pandas():
    try:
        import pandas
    except ImportError:
        raise ImportError("census(..., as_frame=True) needs pandas (Debian: python3-pandas)") from None
    return pandas


def _census_frame(pandas, rows):
    frame = pandas.DataFrame(rows, columns=list(CENSUS_COLUMNS), dtype=object)
    return frame.astype({name: _FRAME_DTYPES[kind] for name, kind, _nullable, _key in _vexilant.CENSUS_COLUMNS})


def census(rules=range(1024), sizes=None, *, mirror=None, seeds=(None,), cycle_limit=None, client=None,
           as_frame=False, progress=None):
    """What each rule does, as vexilant-render --census finds it: one row per rule, size and seed.

    rules are as atlas() takes them (an int is an atlas index); sizes a size or
    several (default 127, as the renderer's); seeds None for the single centre
    cell, or seeds of the symmetric random fill (0 to 2^63 - 1). cycle_limit is
    the cycle search's limit (default: the engine's limit for each size, the
    renderer's and the page's).

    Returns a list of dicts with the renderer's columns (rule, rule_bs, size,
    mirror, seed, cycle_limit, preperiod, period, population, population_min,
    population_max, searched, class): rule is the digits of the block sums that
    give a live cell ("none" for no block sum), which Grid(rule=...) and
    census() read back; mirror a bool; seed an int, or None for the centre
    start; preperiod and period ints, or None where no cycle was found within
    the limit; the rest ints and str. With as_frame=True it is a pandas
    DataFrame of the same rows instead: the integer columns of pandas' nullable
    Int64 (pd.NA where a value is missing), mirror bool, the text columns str.

    The cases run on all cores, or with client (a distributed.Client) in batches
    on its Dask cluster, whose workers must import vexilant; the rows come in
    the renderer's order (sizes, then rules, then seeds), the same for any
    number of cores or workers. progress: None, True (a bar on stderr) or a
    callable progress(done, total) told the cases done. Ctrl+C stops the
    census within a fraction of a second, keeping no row."""
    pandas = _pandas() if as_frame else None  # before the cases run, not after
    if sizes is None:
        sizes = (_vexilant.DEFAULT_GRID_SIZE,)
    elif not isinstance(sizes, Iterable):
        sizes = (sizes,)
    if seeds is None or not isinstance(seeds, Iterable):
        seeds = (seeds,)
    cases = _vexilant._census_cases(_atlas_rules(rules, mirror), list(sizes), list(seeds), cycle_limit)
    with reporting(progress, "census", "case") as report:
        if client is None:
            rows = _vexilant._census(cases, report=report)
        else:
            from .cluster_census import run_cases

            rows = [None] * len(cases)
            done = 0

            def keep(batch, batch_rows):
                nonlocal done
                for i, row in zip(batch, batch_rows):
                    rows[i] = row
                done += len(batch)
                if report is not None:
                    report(done, len(cases))

            run_cases(client, cases, range(len(cases)), keep)
    if as_frame:
        return _census_frame(pandas, rows)
    return [dict(zip(CENSUS_COLUMNS, row)) for row in rows]
