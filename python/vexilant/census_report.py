# python3 -m vexilant report DB: what a census database holds, as counts, an atlas and a histogram.
# The figures take the renderer's look (FIGURE_STYLE): its colours, type, sizes and words.
# SPDX-License-Identifier: MIT
import argparse
import math
import os
import sys
from collections import Counter

import numpy as np

from . import _vexilant
from .census_table import CLASSES, CensusDatabase

STYLE = _vexilant.FIGURE_STYLE
COLUMNS = ["rule", "rule_bs", "size", "mirror", "seed", "class", "period", "preperiod", "searched", "cycle_limit"]


def parser():
    p = argparse.ArgumentParser(
        prog="python3 -m vexilant report",
        description="Print the cases of a census database by class and by period, and draw an atlas "
                    "of the rules of chosen classes (each at the first state of its cycle, labelled "
                    "with its rule, class and period) and a histogram of the periods by boundary.")
    p.add_argument("database", metavar="DB", help="a .sqlite file written by a census")
    p.add_argument("--atlas", metavar="FILE", help="the atlas picture (default: DB's name with -atlas.png)")
    p.add_argument("--histogram", metavar="FILE",
                   help="the histogram of periods (default: DB's name with -periods.png; .svg and .pdf too)")
    p.add_argument("--classes", metavar="LIST", default="oscillates",
                   help="classes drawn in the atlas, by , (default oscillates): " + ", ".join(CLASSES))
    p.add_argument("--count", metavar="N", type=int, default=64,
                   help="at most this many thumbnails, the longest periods first (default 64)")
    p.add_argument("--size", metavar="SIZE", default="screen", choices=sorted(STYLE["sizes"]),
                   help="the histogram for a screen (the default), a column or a page, as vexilant-render's "
                        "--plot-size")
    return p


def read_rows(path):
    """Dicts of COLUMNS of every row, read-only: the census table checked as the census opens it,
    an earlier version's read as the current one, the file unchanged."""
    if not os.path.isfile(path):
        raise OSError(f"cannot open '{path}': No such file")
    database = CensusDatabase(os.fspath(path), writable=False)
    try:
        rows = [dict(zip(COLUMNS, row)) for row in database.rows(COLUMNS)]
    finally:
        database.close()
    return sorted(rows, key=lambda r: (r["size"], r["rule"], r["mirror"], -1 if r["seed"] is None else r["seed"]))


def counts_text(rows):
    """The cases per class, then per class and period."""
    by_class = Counter(row["class"] for row in rows)
    by_period = Counter((row["class"], row["period"]) for row in rows)
    lines = [f"{len(rows)} cases", "", f"{'class':<12}{'cases':>8}"]
    lines += [f"{name:<12}{by_class[name]:>8}" for name in CLASSES if by_class[name]]
    lines += ["", f"{'class':<12}{'period':>10}{'cases':>8}"]
    order = sorted(by_period, key=lambda k: (CLASSES.index(k[0]) if k[0] in CLASSES else len(CLASSES),
                                             -1 if k[1] is None else k[1]))
    lines += [f"{name:<12}{'-' if period is None else period:>10}{by_period[(name, period)]:>8}"
              for name, period in order]
    return "\n".join(lines) + "\n"


def chosen_classes(text):
    names = [name.strip() for name in text.split(",") if name.strip()]
    for name in names:
        if name not in CLASSES:
            raise ValueError(f"unknown class '{name}': the classes are {', '.join(CLASSES)}")
    if not names:
        raise ValueError("--classes names no class")
    return names


def class_words(row):
    """The renderer's label of an orbit's fate: "period Q" for an oscillation, else its class."""
    return _vexilant._class_words(CLASSES.index(row["class"]), row["period"] or 0)


def thumbnail_label(row):
    start = "" if row["seed"] is None else f" x{row['seed']}"
    return f"{row['rule']}{'m' if row['mirror'] else ''} N{row['size']}{start}\n{class_words(row)}"


def shown_generation(row):
    """The state a thumbnail shows, as the renderer's atlas does with a census: the first state of
    its cycle, or the last generation searched when none was found."""
    return row["preperiod"] if row["period"] is not None else row["searched"]


def sizes_text(rows):
    sizes = sorted({row["size"] for row in rows})
    return "N = " + ", ".join(str(n) for n in sizes) if sizes else "no size"


def pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    plt.rcParams.update({"font.family": STYLE["font"], "text.color": STYLE["ink"], "axes.edgecolor": STYLE["ink"],
                         "axes.labelcolor": STYLE["ink"], "xtick.color": STYLE["ink"], "ytick.color": STYLE["ink"],
                         "svg.fonttype": "none", "pdf.fonttype": 42})
    return plt


def atlas_figure(rows, count, classes):
    """The rules of rows, the longest periods first, each at the state its label names, in the
    renderer's colours (an empty grid framed in grey); the title says how many of how many."""
    from matplotlib.colors import ListedColormap
    from matplotlib.patches import Rectangle

    from . import grow

    plt = pyplot()
    shown = sorted(rows, key=lambda r: (-(r["period"] or 0), r["size"], r["rule"]))[:count]
    columns = max(1, min(8, len(shown)))
    lines = max(1, math.ceil(len(shown) / columns))
    # On the dead colour with type in the live one, as the renderer's atlas: a grid of live cells
    # stands out, one of none is framed.
    figure, axes = plt.subplots(lines, columns, figsize=(1.7 * columns, 2.0 * lines + 0.5), squeeze=False,
                                facecolor=STYLE["dead"])
    cells_map = ListedColormap([STYLE["dead"], STYLE["live"]])
    for ax in axes.flat:
        ax.axis("off")
    for ax, row in zip(axes.flat, shown):
        cells = grow(rule=row["rule_bs"], size=row["size"], generations=shown_generation(row),
                     mirror=bool(row["mirror"]), seed=row["seed"])
        ax.imshow(cells, cmap=cells_map, vmin=0, vmax=1, interpolation="nearest")
        if not cells.any():
            n = row["size"]
            ax.add_patch(Rectangle((-0.5, -0.5), n, n, fill=False, edgecolor=STYLE["frame"], linewidth=1))
        ax.set_title(thumbnail_label(row), fontsize=7, color=STYLE["live"])
    what = ("the class " if len(classes) == 1 else "the classes ") + ", ".join(classes)
    if shown:
        title = (f"{len(shown)} of {len(rows)} cases of {what}"
                 f"{', the longest periods first' if len(shown) < len(rows) else ''}; "
                 f"each at the first state of its cycle")
    else:
        title = f"no case of {what}"
    figure.suptitle(title, fontsize=8, wrap=True, color=STYLE["live"])
    figure.tight_layout(rect=(0, 0, 1, 1 - 0.4 / (2.0 * lines + 0.5)))
    return figure


def draw_atlas(rows, path, count, classes):
    figure = atlas_figure(rows, count, classes)
    figure.savefig(path, dpi=100, facecolor=STYLE["dead"])
    pyplot().close(figure)


def period_bins(periods):
    """Integer bins up to a period of 64, else bins of half a power of two."""
    top = max(periods)
    if top <= 64:
        return [p - 0.5 for p in range(1, top + 2)], False
    steps = 2 * math.ceil(math.log2(top)) + 1
    return [2 ** (k / 2) for k in range(0, steps + 1)], True


def histogram_figure(rows, size_name="screen"):
    """How many cycles have each period, on a log scale of cases, a colour for each boundary; the
    cases left out (no cycle within the limit) are said in the figure. Its dpi is the size's."""
    plt = pyplot()
    width, height, dpi, font = STYLE["sizes"][size_name]
    plt.rcParams.update({"font.size": font})
    by_boundary = [[row["period"] for row in rows if row["period"] is not None and bool(row["mirror"]) == mirror]
                   for mirror in (False, True)]
    present = [k for k in (0, 1) if by_boundary[k]]
    figure, ax = plt.subplots(figsize=(width / 72, height / 72), dpi=dpi)
    periods = [p for k in present for p in by_boundary[k]]
    if periods:
        bins, logarithmic = period_bins(periods)
        colours = [STYLE["series"], STYLE["mirror_series"]]
        counts, _, _ = ax.hist([by_boundary[k] for k in present], bins=bins, color=[colours[k] for k in present],
                               label=[f"{STYLE['boundary'][k]} ({len(by_boundary[k])})" for k in present], log=True)
        if logarithmic:
            ax.set_xscale("log", base=2)
        # A decade above the highest bar holds the legend clear of the bars.
        ax.set_ylim(0.7, 10 * float(np.max(counts)))
    ax.set_xlabel("period")
    ax.set_ylabel("cases (log scale)")
    ax.grid(axis="y", color=STYLE["grid"], linewidth=0.6)
    ax.set_axisbelow(True)
    missing = len(rows) - len(periods)
    ax.set_title(f"Periods of {len(periods)} cycles, {sizes_text(rows)}", fontsize=font * 1.2, fontweight="bold")
    limits = sorted({row["cycle_limit"] for row in rows if row["period"] is None})
    note = (f"not shown: {missing} {'case' if missing == 1 else 'cases'} with no cycle within "
            f"{', '.join(str(n) for n in limits)} generations" if missing else "every case has a cycle")
    # What is left out heads the legend, so the two never overlap.
    if periods:
        legend = ax.legend(title=note, frameon=False, loc="upper right", alignment="right")
        legend.get_title().set_color(STYLE["note"])
    else:
        ax.text(0.5, 0.5, note, transform=ax.transAxes, ha="center", va="center", color=STYLE["note"])
    figure.tight_layout()
    return figure


def draw_histogram(rows, path, size_name="screen"):
    figure = histogram_figure(rows, size_name)
    figure.savefig(path, dpi=figure.dpi)
    pyplot().close(figure)


def main(argv):
    args = parser().parse_args(argv)
    if args.count < 1:
        raise ValueError(f"invalid count '{args.count}': it is 1 or more")
    classes = chosen_classes(args.classes)
    rows = read_rows(args.database)
    stem = os.path.splitext(args.database)[0]
    atlas_path = args.atlas or stem + "-atlas.png"
    histogram_path = args.histogram or stem + "-periods.png"
    sys.stdout.write(counts_text(rows))
    draw_atlas([row for row in rows if row["class"] in classes], atlas_path, args.count, classes)
    draw_histogram(rows, histogram_path, args.size)
    sys.stdout.write(f"atlas: {atlas_path}\nhistogram: {histogram_path}\n")
    return 0
