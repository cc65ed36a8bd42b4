# The report's figures: the histogram by boundary on a log scale saying what it leaves out, the
# atlas of states its labels name in the renderer's look.
# SPDX-License-Identifier: MIT
import sqlite3
import subprocess
import sys
import xml.etree.ElementTree as ET

import matplotlib
import numpy as np
import pytest
from matplotlib.colors import to_hex

import vexilant
from conftest import python_env
from vexilant import census_report as report

STYLE = vexilant._vexilant.FIGURE_STYLE


@pytest.fixture(scope="module")
def database(tmp_path_factory, renderer):
    """One size, both boundaries, in one database."""
    path = tmp_path_factory.mktemp("report") / "census.sqlite"
    for boundary in ([], ["-m"]):
        renderer("--census", "--rules", "0-127", "-s", "21", "--cycle-limit", "5000", *boundary, "-o", path)
    return path


def count(path, where):
    db = sqlite3.connect(path)
    try:
        return db.execute(f"SELECT count(*) FROM census WHERE {where}").fetchone()[0]
    finally:
        db.close()


def test_histogram_is_logarithmic_by_boundary_and_says_what_it_leaves_out(database, tmp_path):
    figure = report.histogram_figure(report.read_rows(database))
    ax = figure.axes[0]
    assert ax.get_yscale() == "log"
    legend = ax.get_legend()
    dead, mirror = (count(database, f"period IS NOT NULL AND mirror = {m}") for m in (0, 1))
    assert [t.get_text() for t in legend.get_texts()] == [f"dead boundary ({dead})", f"mirror boundary ({mirror})"]
    missing = count(database, "period IS NULL")
    assert missing > 0
    assert legend.get_title().get_text() == f"not shown: {missing} cases with no cycle within 5000 generations"
    # The bars in the renderer's colours, one for each boundary.
    colours = {to_hex(bar.get_facecolor()) for bar in ax.patches}
    assert colours == {STYLE["series"], STYLE["mirror_series"]}
    matplotlib.pyplot.close(figure)
    # From the command line, for a column, as SVG whose words are text.
    result = subprocess.run([sys.executable, "-m", "vexilant", "report", str(database), "--size", "column",
                             "--atlas", "a.png", "--histogram", "h.svg"], capture_output=True, text=True,
                            env=python_env(), cwd=tmp_path, timeout=120)
    assert result.returncode == 0, result.stderr
    root = ET.parse(tmp_path / "h.svg").getroot()
    assert root.get("width") == "252pt"
    texts = " ".join(t.text or "" for t in root.iter("{http://www.w3.org/2000/svg}text"))
    assert f"not shown: {missing} cases" in texts and "mirror boundary" in texts and "Periods of" in texts


def test_atlas_shows_the_state_its_label_names_in_the_renderers_look(database):
    rows = report.read_rows(database)
    oscillating = [row for row in rows if row["class"] == "oscillates"]
    figure = report.atlas_figure(oscillating, 5, ["oscillates"])
    assert figure._suptitle.get_text() == (f"5 of {len(oscillating)} cases of the class oscillates, the longest "
                                           "periods first; each at the first state of its cycle")
    assert to_hex(figure.get_facecolor()) == STYLE["dead"]
    longest = sorted(oscillating, key=lambda r: -r["period"])[:5]
    images = [ax.images[0] for ax in figure.axes if ax.images]
    assert len(images) == 5
    for image, row in zip(images, longest):
        expected = vexilant.grow(rule=row["rule_bs"], size=21, generations=row["preperiod"],
                                 mirror=bool(row["mirror"]))
        assert np.array_equal(np.asarray(image.get_array()), expected)
        assert [to_hex(c) for c in image.get_cmap().colors] == [STYLE["dead"], STYLE["live"]]
        assert image.axes.get_title().endswith(f"period {row['period']}")
    matplotlib.pyplot.close(figure)
    # A grid that died out is framed in the renderer's grey.
    dead = [row for row in rows if row["class"] == "dies out"][:3]
    figure = report.atlas_figure(dead, 3, ["dies out"])
    for ax in figure.axes[:3]:
        assert not np.asarray(ax.images[0].get_array()).any()
        assert [to_hex(p.get_edgecolor()) for p in ax.patches] == [STYLE["frame"]]
    matplotlib.pyplot.close(figure)
