# python3 -m vexilant report DB: what a census database holds, as counts, an atlas and a histogram.
# SPDX-License-Identifier: MIT
import argparse
import math
import os
import sys
from collections import Counter

from .census_table import CLASSES, CensusDatabase

def parser():
    p = argparse.ArgumentParser(
        prog="python3 -m vexilant report",
        description="Print the cases of a census database by class and by period, and draw an atlas "
                    "of the rules of chosen classes (each labelled with its rule, class and period) "
                    "and a histogram of the periods.")
    p.add_argument("database", metavar="DB", help="a .sqlite file written by a census")
    p.add_argument("--atlas", metavar="FILE", help="the atlas picture (default: DB's name with -atlas.png)")
    p.add_argument("--histogram", metavar="FILE",
                   help="the histogram of periods (default: DB's name with -periods.png)")
    p.add_argument("--classes", metavar="LIST", default="oscillates",
                   help="classes drawn in the atlas, by , (default oscillates): " + ", ".join(CLASSES))
    p.add_argument("--count", metavar="N", type=int, default=64,
                   help="at most this many thumbnails, the longest periods first (default 64)")
    return p


def read_rows(path):
    """(rule, rule_bs, size, mirror, seed, class, period) of every row, read-only: the census table
    checked as the census opens it, an earlier version's read as the current one, the file unchanged."""
    if not os.path.isfile(path):
        raise OSError(f"cannot open '{path}': No such file")
    database = CensusDatabase(path, writable=False)
    try:
        rows = database.rows(["rule", "rule_bs", "size", "mirror", "seed", "class", "period"])
    finally:
        database.close()
    return sorted((tuple(row) for row in rows), key=lambda r: (r[2], r[0], r[3], -1 if r[4] is None else r[4]))


def counts_text(rows):
    """The cases per class, then per class and period."""
    by_class = Counter(row[5] for row in rows)
    by_period = Counter((row[5], row[6]) for row in rows)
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


def thumbnail_label(row):
    rule, _, size, mirror, seed, kind, period = row
    start = "" if seed is None else f" x{seed}"
    tail = f" p{period}" if kind == "oscillates" else ""
    return f"{rule}{'m' if mirror else ''} N{size}{start}\n{kind}{tail}"


def draw_atlas(rows, path, count):
    """The rules of rows, each grown from its start for size // 2 generations, its label over it."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    from . import grow

    rows = sorted(rows, key=lambda r: (-(r[6] or 0), r[2], r[0]))[:count]
    columns = max(1, min(8, len(rows)))
    lines = max(1, math.ceil(len(rows) / columns))
    figure, axes = plt.subplots(lines, columns, figsize=(1.7 * columns, 2.0 * lines), squeeze=False)
    for ax in axes.flat:
        ax.axis("off")
    for ax, row in zip(axes.flat, rows):
        rule_bs, size, mirror, seed = row[1], row[2], row[3], row[4]
        cells = grow(rule=rule_bs, size=size, mirror=bool(mirror), seed=seed)
        ax.imshow(cells, cmap="gray", vmin=0, vmax=1, interpolation="nearest")
        ax.set_title(thumbnail_label(row), fontsize=7)
    if not rows:
        axes[0, 0].text(0.5, 0.5, "no case of these classes", ha="center", va="center")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


def draw_histogram(rows, path):
    """How many cycles have each period (a log scale of periods when they spread widely)."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    periods = [row[6] for row in rows if row[6] is not None]
    figure, ax = plt.subplots(figsize=(7, 4))
    if periods and max(periods) > 64:
        top = math.ceil(math.log2(max(periods))) + 1
        ax.hist(periods, bins=[2 ** (k / 2) for k in range(0, 2 * top + 1)], color="#4477aa")
        ax.set_xscale("log", base=2)
    elif periods:
        ax.hist(periods, bins=range(1, max(periods) + 2), align="left", color="#4477aa")
    ax.set_xlabel("period")
    ax.set_ylabel("cases")
    missing = len(rows) - len(periods)
    ax.set_title(f"Periods of {len(periods)} cycles ({missing} cases with no cycle within the limit)")
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)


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
    draw_atlas([row for row in rows if row[5] in classes], atlas_path, args.count)
    draw_histogram(rows, histogram_path)
    sys.stdout.write(f"atlas: {atlas_path}\nhistogram: {histogram_path}\n")
    return 0
