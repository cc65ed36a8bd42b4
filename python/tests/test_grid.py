# The Grid's interface: its state, copies, edits, arrays in and out, and the refusals.
# SPDX-License-Identifier: MIT
import copy
import gzip
import inspect
import pydoc

import numpy as np
import pytest

import vexilant


def test_state_and_setters():
    g = vexilant.Grid(size=63, rule="1357")
    assert (g.size, g.rule, g.mirror, g.generation, g.population) == (63, "1357", False, 0, 1)
    assert vexilant.Grid().rule_bs == "B1235/S01248" and vexilant.Grid().size == 127
    g.step()
    g.step(9)
    assert g.generation == 10
    g.rule = "B1235/S01248"
    assert g.rule == "12359"
    g.rule = "135m"  # an m turns mirror mode on, as on the command lines
    assert g.rule == "135" and g.mirror
    g.mirror = False
    assert not g.mirror
    with pytest.raises(ValueError, match="rule='x1' is not valid"):
        g.rule = "x1"
    assert g.rule == "135"  # a refused rule changes nothing
    assert vexilant.Grid(rule="1357m").mirror and vexilant.Grid(mirror=True).mirror


def test_rule_and_mirror_changes_take_effect():
    g = vexilant.Grid(size=63)
    g.step(10)
    h = g.copy()
    g.rule, g.mirror = "1357", True
    g.step(25)
    expected = vexilant.Grid(size=63)
    expected.step(10)
    expected.rule = "1357m"
    expected.step(25)
    assert np.array_equal(g.cells, expected.cells)
    assert not np.array_equal(g.cells, (h.step(25), h.cells)[1])


def test_copy_is_independent_and_arrays_are_new():
    g = vexilant.Grid(size=31)
    g.step(5)
    for c in (g.copy(), copy.copy(g), copy.deepcopy(g)):
        assert (c.generation, c.rule, c.mirror) == (5, g.rule, g.mirror)
        assert np.array_equal(c.cells, g.cells)
    c = g.copy()
    c.step(3)
    assert g.generation == 5 and not np.array_equal(c.cells, g.cells)
    a = g.cells
    a[:] = 1
    assert g.population < 31 * 31 and g.cells is not g.cells


def test_edits():
    g = vexilant.Grid(size=33, rule="1357")
    g.step(10)
    before = g.cells
    g.invert()
    assert np.array_equal(g.cells, 1 - before)
    g.invert()
    g.invert_centre()
    changed = np.argwhere(g.cells != before)
    assert changed.tolist() == [[16, 16]]
    g.invert_centre()
    g.dual()
    # Each quadrant (the centre row and column included) reflected about its anti-diagonal.
    h = 16
    quadrant = before[: h + 1, : h + 1]
    assert np.array_equal(g.cells[: h + 1, : h + 1], quadrant[::-1, ::-1].T)
    assert g.generation == 10  # edits change the cells, not the count
    g.randomize(99)
    assert np.array_equal(g.cells, vexilant.grow(rule="1357", size=33, generations=0, seed=99))
    assert g.generation == 0  # a fresh fill is a new start
    assert "Gen=" not in g.to_rle() or "Gen=0" in g.to_rle()


def test_from_cells():
    g = vexilant.Grid(size=41, rule="12359")
    g.randomize(4)
    g.step(3)
    for cells in (g.cells, g.cells.astype(bool), g.cells.astype(np.int64), g.cells.astype(np.float32),
                  g.cells.tolist()):
        back = vexilant.Grid.from_cells(cells, rule="1357", mirror=True)
        assert np.array_equal(back.cells, g.cells)
        assert (back.rule, back.mirror, back.generation) == ("1357", True, 0)
    one = np.zeros((5, 5), np.uint8)
    one[0, 1] = 1
    star = vexilant.Grid.from_cells(one, symmetrize=True).cells
    assert star.sum() == 8 and star[1, 0] == star[4, 3] == star[3, 4] == 1


@pytest.mark.parametrize("cells,error,message", [
    (np.zeros((3, 5)), ValueError, r"square array, not one of shape \(3, 5\)"),
    (np.zeros((4, 4)), ValueError, "odd side, not 4"),
    (np.zeros(5), ValueError, "square array"),
    (np.zeros((0, 0)), ValueError, "odd side, not 0"),
    (np.pad([[2]], 1), ValueError, "cell at row 1, column 1 is 2"),
    (np.pad([[0.5]], 1), ValueError, "cell at row 1, column 1 is 0.5"),
    (np.pad([[1, 0], [0, 0]], ((0, 1), (0, 1))), ValueError,
     "live cell at row 0, column 0 has a dead mirror image at row 0, column 2"),
    (np.array([["a"]]), TypeError, "array of numbers"),
    ([[None]], TypeError, "array of numbers"),
])
def test_from_cells_refusals(cells, error, message):
    with pytest.raises(error, match=message):
        vexilant.Grid.from_cells(cells)


@pytest.mark.parametrize("call,error,message", [
    (lambda: vexilant.Grid(size=0), vexilant.InvalidValue, "size=0 is out of range: the grid is 1 to 32767"),
    (lambda: vexilant.Grid(size=32768), ValueError, "size=32768 is out of range"),
    (lambda: vexilant.Grid(size="9"), TypeError, ""),
    (lambda: vexilant.Grid(rule="12a"), ValueError, "rule='12a' is not valid: a rule is the digits 0 to 9"),
    (lambda: vexilant.Grid(rule="1357m", mirror=False), vexilant.InvalidValue, "conflicts with the mirror setting"),
    (lambda: vexilant.Grid(rule="mm"), ValueError, "given more than once"),
    (lambda: vexilant.Grid(mirror="no"), TypeError, "mirror must be True, False or None"),
    (lambda: vexilant.Grid(rule="B3/S23"), ValueError, "no block-sum rule"),
    (lambda: vexilant.Grid(rule=5), TypeError, ""),
    (lambda: vexilant.Grid(size=9).step(-1), ValueError, "generations=-1 is out of range"),
    (lambda: vexilant.Grid(size=9).step(1.5), TypeError, ""),
    (lambda: vexilant.Grid(size=9).randomize(-1), ValueError, "seed=-1 is out of range"),
    (lambda: vexilant.Grid(size=9).randomize(2**64), ValueError, "seed=18446744073709551616 is out of range"),
    (lambda: vexilant.Grid(size=9).randomize(1.0), TypeError, "seed must be an int, not float"),
    (lambda: vexilant.Grid(size=9).save("x.jpg"), ValueError, "'.jpg' is none of .bmp, .png, .gif and .rle"),
    (lambda: vexilant.Grid(size=9).save("x.png", format="bmp"), ValueError, "the name asks for png"),
    (lambda: vexilant.Grid(size=9).save("x", format="jpeg"), ValueError, "format='jpeg' is not valid"),
    (lambda: vexilant.Grid(size=9).save(""), ValueError, "path is empty"),
    (lambda: vexilant.Grid(size=9).save("a\x00b.png"), ValueError, "holds no NUL byte"),
    (lambda: vexilant.Grid(rule="13\x005"), ValueError, r"rule='13\\x005' is not valid"),
    (lambda: vexilant.Grid(size=9).save(3), TypeError, "file name"),
    (lambda: vexilant.Grid(size=9).save("x.png", color0="#12g"), ValueError, "color0='#12g' is not valid"),
    (lambda: vexilant.Grid(size=9).save("x.png", color1=2**24), ValueError, "color1=16777216 is out of range"),
    (lambda: vexilant.Grid(size=9).save("x.png", color1=(1, 2, 300)), ValueError, "0 to 255"),
    (lambda: vexilant.Grid(size=9).save("x.png", color1=1.0), TypeError, "colour"),
    (lambda: vexilant.Grid.from_rle("x = 3, y = 3, rule = B1/S0\n3o$!\n"), ValueError, "eight symmetries"),
    (lambda: vexilant.Grid.from_rle("x = 1, y = 1\no!\n"), ValueError, "default B3/S23.*rule= gives the rule"),
    (lambda: vexilant.Grid.from_rle("x = 1, y = 1, rule = B1/S0:T40,30\no!\n"), ValueError, "is 40 x 30"),
    (lambda: vexilant.Grid.from_rle("x = 3, y = 1, rule = B3/S23\nobo!\n"), ValueError, "no block-sum rule"),
    (lambda: vexilant.Grid.from_rle("x = 9, y = 9, rule = B1/S0\n!\n", size=7), ValueError, "larger than the grid"),
    (lambda: vexilant.Grid.from_rle("no header"), ValueError, "the pattern"),
    (lambda: vexilant.Grid.from_rle(None), TypeError, "RLE text"),
    (lambda: vexilant.Grid.from_rle("x = 1, y = 1\no!\n", size="9"), TypeError, "size must be an int"),
    (lambda: vexilant.atlas(generations=2.0), TypeError, "generations must be an int"),
    (lambda: vexilant.grow(generations=-2), ValueError, "generations=-2 is out of range"),
    (lambda: vexilant.atlas(rules="3-1"), ValueError, "3-1"),
    (lambda: vexilant.atlas(rules=[1024]), ValueError, "rules=1024 is out of range: an int is an atlas index, 0 to 1023"),
    # An int is never read as the digits it looks like: the rule of block sums 1357 is text.
    (lambda: vexilant.census(rules=[1357], sizes=9), ValueError, r"rules=1357 .* a rule by its block sums is text, as '1357'"),
    # A census's numbers are its table's integers: 2^63 - 1 at most.
    (lambda: vexilant.census(rules=[1], sizes=9, seeds=[2**63]), ValueError, r"seeds=9223372036854775808 is out of range"),
    (lambda: vexilant.atlas(rules=[]), ValueError, "empty"),
    (lambda: vexilant.atlas(rules=[1.5]), TypeError, "index 0 to 1023"),
    # Too large for a C int: read as a value like any other, not left to pybind11's signature check.
    (lambda: vexilant.atlas(rules=[2**40]), vexilant.InvalidValue, "rules=1099511627776 is out of range"),
    (lambda: vexilant.atlas(rules=[3], mirror=1), TypeError, "mirror must be True, False or None, not int"),
    (lambda: vexilant.atlas(columns=0), ValueError, "columns"),
])
def test_refusals(call, error, message, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)  # a save that is not refused lands here
    with pytest.raises(error, match=message):
        call()


def test_unwritable_file_is_an_os_error(tmp_path):
    (tmp_path / "folder.png").mkdir()
    with pytest.raises(OSError, match="Is a directory"):
        vexilant.Grid(size=9).save(tmp_path / "folder.png")
    with pytest.raises(OSError):
        vexilant.Grid(size=9).save(tmp_path / "missing" / "x.png")
    assert [p.name for p in tmp_path.iterdir()] == ["folder.png"]


def test_from_rle_places_and_sizes_as_the_renderer():
    # A cross of five cells, centred as Golly centres a file without a position.
    cross = "x = 3, y = 3, rule = B1357/S02468\nbob$3o$bob!\n"
    # With no size and no grid of its own, a pattern gets the default grid of 127, as everywhere.
    g = vexilant.Grid.from_rle(cross)
    assert g.size == 127 and g.rule == "13579" and g.population == 5
    assert g.cells[62:65, 62:65].sum() == 5
    big = vexilant.Grid.from_rle(cross.encode(), size=11)
    assert big.size == 11 and big.cells[4:7, 4:7].sum() == 5
    mirrored = vexilant.Grid(size=21, rule="135m")
    mirrored.step(4)
    with pytest.warns(UserWarning, match="torus T20,20 is not the grid's"):
        vexilant.Grid.from_rle(mirrored.to_rle(), size=31)
    # Other formats, gzip-compressed bytes, and a rule given instead of the file's.
    assert vexilant.Grid.from_rle("#Life 1.06\n0 0\n1 0\n-1 0\n0 1\n0 -1\n", rule="B1/S0").population == 5
    assert vexilant.Grid.from_rle(gzip.compress(cross.encode())).population == 5
    assert vexilant.Grid.from_rle("!plus\n.O.\nOOO\n.O.\n", rule="13579").rule == "13579"


def test_every_public_name_is_documented():
    names = [vexilant, vexilant.Grid, vexilant.grow, vexilant.atlas]
    names += [getattr(vexilant.Grid, name) for name in dir(vexilant.Grid) if not name.startswith("_")]
    for obj in names:
        assert (inspect.getdoc(obj) or "").strip(), obj
    text = pydoc.render_doc(vexilant.Grid, renderer=pydoc.plaintext)
    for name in ("step", "cells", "from_cells", "from_rle", "to_rle", "save", "population", "randomize"):
        assert name in text
    assert vexilant.__version__ == "0.20" or vexilant.__version__.count(".") >= 1
