# Times the census of all 1024 rules from the centre cell (or from random seeds), side by side in one run: the renderer on
# every core, the Dask LocalCluster on the same cores, and a cluster of two local worker processes
# (dask-scheduler and dask-worker) sharing those cores; each output checked against the renderer's.
#
# usage: PYTHONPATH=build/python /usr/bin/python3 python/bench/census_speed.py build/vexilant-render
#            [--rounds 3] [--sizes 127,255] [--seeds 1-8] [--batches 1,4,16,64]
# SPDX-License-Identifier: MIT
import argparse
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))
from dask_processes import DaskProcesses, isolated_env, wait_for  # noqa: E402

from vexilant.cluster_census import local_cores  # noqa: E402

SUMMARY = re.compile(r"in ([0-9.]+) s on [0-9]+ worker threads, after ([0-9.]+) s reaching the cluster")


def timed(command, env, cwd):
    start = time.monotonic()
    result = subprocess.run(command, capture_output=True, text=True, env=env, cwd=cwd, timeout=1800)
    wall = time.monotonic() - start
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed:\n{result.stderr}")
    found = SUMMARY.search(result.stderr)
    return wall, float(found.group(1)) if found else wall


def census(extra, size, env, cwd, out):
    return timed([sys.executable, "-m", "vexilant", "census", "-s", str(size), *extra, "-o", out], env, cwd)



def same(folder, a, b):
    if (folder / a).read_bytes() != (folder / b).read_bytes():
        raise RuntimeError(f"{a} and {b} differ")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("renderer")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--sizes", default="127,255")
    p.add_argument("--seeds", help="seeds of random starts instead of the centre cell, e.g. 1-8")
    p.add_argument("--batches", default="1,4,16,64", help="batch sizes also timed on the LocalCluster")
    args = p.parse_args()
    args.renderer = str(Path(args.renderer).resolve())
    start_words = ["-x", args.seeds] if args.seeds else []  # random seeds, or the centre cell
    sizes = [int(s) for s in args.sizes.split(",")]
    cores = local_cores()
    folder = Path(tempfile.mkdtemp(prefix="vexilant-census-speed-"))
    env = isolated_env(folder)
    times = {}  # (what, size) -> [(wall, census phase)]

    def add(what, size, value):
        times.setdefault((what, size), []).append(value)

    dask = DaskProcesses(folder / "cluster")
    try:
        address = dask.start_scheduler()
        # The two workers share the cores between them, one task per thread.
        dask.start_worker("a", threads=(cores + 1) // 2)
        dask.start_worker("b", threads=max(1, cores // 2))
        wait_for(lambda: all((dask.folder / f"{n}.log").read_text().count("Registered to") for n in "ab"),
                 60, "two workers registered")
        for round_ in range(args.rounds):
            for size in sizes:
                add("vexilant-render --census", size,
                    timed([args.renderer, "--census", "-q", "-s", str(size), *start_words, "-o", f"r{size}.csv"], env, folder))
                add("LocalCluster", size, census(start_words, size, env, folder, f"l{size}.csv"))
                add("2 workers", size, census(["--scheduler", address, *start_words], size, env, folder, f"w{size}.csv"))
                same(folder, f"r{size}.csv", f"l{size}.csv")
                same(folder, f"r{size}.csv", f"w{size}.csv")
                print(f"round {round_ + 1}, N = {size}: done", file=sys.stderr)
        for batch in [int(b) for b in args.batches.split(",") if b]:
            for round_ in range(args.rounds):
                add(f"LocalCluster --batch {batch}", sizes[0],
                    census(["--batch", str(batch), *start_words], sizes[0], env, folder, "b.csv"))
            same(folder, f"r{sizes[0]}.csv", "b.csv")
    finally:
        dask.stop()

    print(f"{cores} cores, {args.rounds} rounds, medians; the census phase excludes reaching the cluster;")
    print("the range is that of each round's phase over the renderer's time in the same round\n")
    print("| run | N | wall s | census phase s | phase / renderer | range |")
    print("|---|---|---|---|---|---|")
    for (what, size), values in times.items():
        renderer = [v[0] for v in times[("vexilant-render --census", size)]]
        reference = statistics.median(renderer)
        wall, phase = statistics.median(v[0] for v in values), statistics.median(v[1] for v in values)
        # The batch rounds run after the alternating ones: they are set against the renderer's median.
        paired = not what.startswith("LocalCluster --batch")
        ratios = [v[1] / (renderer[i] if paired else reference) for i, v in enumerate(values)]
        print(f"| {what} | {size} | {wall:.2f} | {phase:.2f} | {phase / reference:.2f} "
              f"| {min(ratios):.2f} to {max(ratios):.2f} |")


if __name__ == "__main__":
    main()
