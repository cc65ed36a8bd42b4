# The module's pictures, patterns and atlas against the renderer's files, byte for byte.
# SPDX-License-Identifier: MIT
import numpy as np
import pytest

import vexilant
from conftest import bmp_pixels

# size, rule, mirror, seed (None: the centre cell), generations
CASES = [
    (1, "12359", False, None, 3),
    (31, "1357", False, None, 15),
    (63, "12359", True, None, 40),
    (127, "12359", False, None, 63),
    (128, "135m", False, None, 20),   # an even size becomes the next odd one, as with -s
    (65, "0123", False, None, 9),     # B0: the surroundings stay dead
    (101, "2468", False, 7, 30),
    (255, "13579", True, 2**64 - 1, 50),
    (1023, "1235", False, 12345, 12),  # large enough for the bands on several threads
]


@pytest.mark.parametrize("size,rule,mirror,seed,generations", CASES)
def test_files_are_the_renderers(tmp_path, renderer, size, rule, mirror, seed, generations):
    g = vexilant.Grid(size=size, rule=rule, mirror=mirror or None)  # as -m: on, or left to the rule's m
    if seed is not None:
        g.randomize(seed)
    g.step(generations)
    assert g.generation == generations
    args = ["-s", size, "-r", rule, "-g", generations] + (["-m"] if mirror else [])
    args += ["-x", seed] if seed is not None else []
    for ext in ("png", "bmp", "rle"):
        ours, theirs = tmp_path / f"ours.{ext}", tmp_path / f"theirs.{ext}"
        with pytest.warns() if rule.startswith("0") and ext == "rle" else _no_warning():
            g.save(ours)
        renderer(*args, "-o", theirs)
        assert ours.read_bytes() == theirs.read_bytes(), ext
    # The array is the BMP's picture, and grow() gives the same array.
    rows, _ = bmp_pixels((tmp_path / "theirs.bmp").read_bytes())
    cells = g.cells
    assert cells.dtype == np.uint8 and cells.shape == (g.size, g.size)
    assert np.array_equal(cells, np.array(rows, dtype=np.uint8))
    assert g.population == int(cells.sum())
    assert np.array_equal(vexilant.grow(rule=rule, size=size, generations=generations, mirror=mirror or None, seed=seed),
                          cells)


class _no_warning:
    def __enter__(self):
        import warnings
        self._catch = warnings.catch_warnings()
        self._catch.__enter__()
        warnings.simplefilter("error")

    def __exit__(self, *exc):
        return self._catch.__exit__(*exc)


@pytest.mark.parametrize("color0,color1,flags", [
    ("#123", "0xabcdef", ["-0", "#123", "-1", "0xabcdef"]),
    (0xFF0000, (0, 128, 255), ["-0", "16711680", "-1", "#0080ff"]),
])
def test_colours_are_the_renderers(tmp_path, renderer, color0, color1, flags):
    g = vexilant.Grid(size=63)
    g.step(31)
    for ext in ("png", "bmp"):
        g.save(tmp_path / f"ours.{ext}", color0=color0, color1=color1)
        renderer("-s", 63, *flags, "-o", tmp_path / f"theirs.{ext}")
        assert (tmp_path / f"ours.{ext}").read_bytes() == (tmp_path / f"theirs.{ext}").read_bytes()


@pytest.mark.parametrize("size,scale,chosen", [(31, 9, None), (7, 37, None), (255, 2, None), (257, 1, None),
                                              (31, 1, 1), (9, 3, 3)])
def test_repr_png_is_the_renderers_scaled_png(tmp_path, renderer, monkeypatch, size, scale, chosen):
    """A notebook shows small grids blown up by a whole factor (at least 256 pixels across), as
    vexilant-render --scale draws them, or by vexilant.display_scale when it is set."""
    monkeypatch.setattr(vexilant, "display_scale", chosen)
    g = vexilant.Grid(size=size, rule="1357m")
    g.step(5)
    renderer("-s", size, "-r", "1357m", "-g", 5, "--scale", scale, "-o", tmp_path / "g.png")
    assert g._repr_png_() == (tmp_path / "g.png").read_bytes()


@pytest.mark.parametrize("scale,error,message", [(0, vexilant.InvalidValue, "scale=0 is out of range"),
                                                  (2.0, TypeError, "scale must be an int"),
                                                  (10**6, MemoryError, "scale=1000000")])
def test_a_display_scale_is_refused_with_its_name(monkeypatch, scale, error, message):
    monkeypatch.setattr(vexilant, "display_scale", scale)
    with pytest.raises(error, match=message):
        vexilant.Grid(size=9)._repr_png_()


@pytest.mark.parametrize("size,rule,mirror,symmetrize", [
    (127, "12359", False, False),
    (63, "1357", True, False),
    (33, "135", False, True),
])
def test_patterns_read_back_as_the_renderer_reads_them(tmp_path, renderer, size, rule, mirror, symmetrize):
    g = vexilant.Grid(size=size, rule=rule, mirror=mirror)
    g.randomize(3)
    g.step(size // 4)
    text = g.to_rle()
    if symmetrize:
        # Half of the cells gone: no longer symmetric, so both need --symmetrize.
        lines = text.splitlines()
        body = [i for i, line in enumerate(lines) if not line.startswith(("#", "x"))]
        text = "\n".join(lines[:body[0]] + lines[body[0]:body[0] + len(body) // 2] + ["!"]) + "\n"
        with pytest.raises(ValueError, match="does not keep the eight symmetries"):
            vexilant.Grid.from_rle(text, size=size)
    back = vexilant.Grid.from_rle(text, symmetrize=symmetrize)
    # The file's own grid and its generation count come back with it.
    assert back.size == size and back.rule == rule and back.mirror == mirror and back.generation == size // 4
    if not symmetrize:
        assert np.array_equal(back.cells, g.cells)
    (tmp_path / "p.rle").write_text(text)
    back.step(7)
    back.save(tmp_path / "ours.png")
    renderer("-s", size, "--pattern", tmp_path / "p.rle", *(["--symmetrize"] if symmetrize else []),
             "-g", 7, "-o", tmp_path / "theirs.png")
    assert (tmp_path / "ours.png").read_bytes() == (tmp_path / "theirs.png").read_bytes()


@pytest.mark.parametrize("rules,flags", [
    ("12359,1357m,0-3", ["--rules", "12359,1357m,0-3"]),
    ([1023, "135", 6], ["--rules", "1023-1023,135,6-6"]),
])
def test_atlas_is_the_renderers(tmp_path, renderer, rules, flags):
    picture = vexilant.atlas(rules=rules, size=31, generations=12, columns=3)
    renderer("--atlas", "-s", 31, "-g", 12, "--columns", 3, *flags, "-o", tmp_path / "a.bmp")
    rows, palette = bmp_pixels((tmp_path / "a.bmp").read_bytes())
    expected = np.array([[palette[i] for i in row] for row in rows], dtype=np.uint8)
    assert picture.shape == expected.shape and np.array_equal(picture, expected)


def test_whole_atlas_has_every_rule():
    picture = vexilant.atlas(size=15)
    # 1024 thumbnails of 15 x (15 + 16 bar) in 32 columns with 4-pixel gaps.
    assert picture.shape == (32 * (15 + 16 + 4) + 4, 32 * (15 + 4) + 4, 3)


def test_save_takes_the_form_from_the_one_table(tmp_path):
    """Any case of a known extension, else format=, decides the form; a GIF is the picture in one frame."""
    from PIL import Image

    g = vexilant.Grid(size=31, rule="1357")
    g.step(9)
    g.save(tmp_path / "a.png")
    g.save(tmp_path / "b.PNG")
    g.save(tmp_path / "c.data", format="png")
    png = (tmp_path / "a.png").read_bytes()
    assert (tmp_path / "b.PNG").read_bytes() == png and (tmp_path / "c.data").read_bytes() == png
    g.save(tmp_path / "d.GIF", color0="#102030", color1="#f0e0d0")
    with Image.open(tmp_path / "d.GIF") as gif:
        assert gif.n_frames == 1 and gif.size == (31, 31)
        rgb = np.asarray(gif.convert("RGB"))
    expected = np.where(g.cells[:, :, None] == 1, [0xF0, 0xE0, 0xD0], [0x10, 0x20, 0x30])
    assert np.array_equal(rgb, expected)
    with pytest.raises(vexilant.InvalidValue, match="the name asks for png and the format for rle") as refused:
        g.save(tmp_path / "e.png", format="rle")
    assert refused.value.fault == "conflict" and refused.value.parameter == "path"
    assert not (tmp_path / "e.png").exists()
