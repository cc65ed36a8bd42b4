# python3 -m vexilant census: vexilant-render --census's cases and tables, run on a Dask cluster
# (a LocalCluster of this machine's cores when no scheduler is named).
# SPDX-License-Identifier: MIT
import argparse
import sys
import time

from . import _vexilant
from .census_table import CLASSES, CensusDatabase, case_key, census_csv, census_json
from .cluster_census import (Progress, SchedulerLost, connect, dask_logs_silenced, local_client, prepare_workers,
                             run_cases, wait_for_workers)

PROGRAM = "vexilant census"
# What Ctrl+C leaves, for the message after it.
INTERRUPTED = "the batches stored so far are kept"


def parser():
    p = argparse.ArgumentParser(
        prog="python3 -m vexilant census",
        description="Classify the orbit of every rule, size and start as vexilant-render --census does, "
                    "on a Dask cluster: the cases are sent in batches and the rows written here alone. "
                    "A .sqlite output is added to: cases it holds already are not run again.")
    census = p.add_argument_group("the census (as vexilant-render --census)")
    census.add_argument("--rules", metavar="LIST", help="rule texts and index ranges (default: all 1024)")
    census.add_argument("-s", "--size", metavar="SIZES", help="grid sizes, e.g. 63,127 (default 127)")
    census.add_argument("-x", "--seed", metavar="SEEDS", help="seeds of the random start, e.g. 1,5-9 "
                        "(default: the centre cell)")
    census.add_argument("-m", "--mirror", action="store_true", help="mirror mode")
    census.add_argument("--cycle-limit", metavar="L", help="the cycle search's limit (default: about a "
                        "second of stepping)")
    census.add_argument("-o", "--output", metavar="FILE", required=True,
                        help="a .csv, .json or .sqlite file, or - for CSV on stdout")
    cluster = p.add_argument_group("the cluster")
    cluster.add_argument("--scheduler", metavar="ADDRESS",
                         help="a running Dask scheduler, tcp://HOST:PORT (default: a LocalCluster "
                              "started and stopped here)")
    cluster.add_argument("--connect-timeout", metavar="S", type=float, default=10.0,
                         help="seconds to wait for the scheduler to answer (default 10)")
    cluster.add_argument("-j", "--jobs", metavar="N", type=int,
                         help="workers of the LocalCluster (default: the cores available)")
    cluster.add_argument("--batch", metavar="N", type=int,
                         help="cases per task (default: shrinking from at most 64 to 1 as the census ends)")
    p.add_argument("--progress", action="store_true", help="show the progress even when stderr is not a terminal")
    p.add_argument("-q", "--quiet", action="store_true",
                   help="no progress and no summary (a scheduler without workers is still said to be waiting)")
    return p


def plan(args):
    """The cases of the census the arguments ask for, in the renderer's order, and the output's
    form: each value read by the engine's own reader, as vexilant-render reads it."""
    mirror = True if args.mirror else None
    rules = _vexilant._read_rule_list(args.rules, mirror, "--rules") if args.rules is not None else \
        [(index, bool(mirror)) for index in range(1024)]
    sizes = _vexilant._read_size_list(args.size, "-s") if args.size is not None else [_vexilant.DEFAULT_GRID_SIZE]
    seeds = _vexilant._read_seed_list(args.seed, "-x") if args.seed is not None else [None]
    limit = _vexilant._read_cycle_limit(args.cycle_limit, "--cycle-limit") if args.cycle_limit is not None else None
    form = _vexilant._output_form(args.output, "census", "-o")
    return _vexilant._census_cases(rules, sizes, seeds, limit), form


def write_table(path, text):
    """The text as the file path, through the programs' one file writer (or on stdout for -)."""
    if path == "-":
        sys.stdout.write(text)
        sys.stdout.flush()
        return
    _vexilant._write_file(path, text.encode("utf-8"))


def summary(classes, total, run, seconds, threads, start_seconds):
    counts = {name: 0 for name in CLASSES}
    for name in classes:
        counts[name] = counts.get(name, 0) + 1
    where = f" on {threads} worker threads, after {start_seconds:.2f} s reaching the cluster" if run else ""
    return (f"{PROGRAM}: {total} cases ({run} run, {total - run} already there) in {seconds:.2f} s{where}\n"
            + f"{PROGRAM}: " + ", ".join(f"{name} {count}" for name, count in counts.items()) + "\n")


def census(args):
    if args.batch is not None and args.batch < 1:
        raise ValueError(f"invalid batch size '{args.batch}': it is 1 or more")
    if args.jobs is not None and args.jobs < 1:
        raise ValueError(f"invalid number of workers '{args.jobs}': it is 1 or more")
    if args.connect_timeout <= 0:
        raise ValueError(f"invalid connect timeout '{args.connect_timeout:g}': it is more than 0 seconds")
    cases, form = plan(args)
    path = args.output
    keys = [case_key(case) for case in cases]
    sqlite = form == "sqlite"
    database = CensusDatabase(path) if sqlite else None
    start = time.monotonic()
    reached, ran = start, 0.0
    try:
        held = database.classes_by_key() if database else {}
        classes = [held.get(key) for key in keys]
        todo = [i for i, name in enumerate(classes) if name is None]
        values = [None] * len(cases)
        progress = Progress(len(cases), not args.quiet and (args.progress or sys.stderr.isatty()))
        done, threads = len(cases) - len(todo), 0

        def store(batch, rows):
            nonlocal done
            if database:
                database.store(rows)
            for i, row in zip(batch, rows):
                values[i] = row
                classes[i] = row[-1]
            done += len(batch)
            progress.update(done, done - (len(cases) - len(todo)))

        if todo:
            with dask_logs_silenced(), (connect(args.scheduler, args.connect_timeout) if args.scheduler
                                        else local_client(args.jobs)) as client:
                wait_for_workers(client, lambda text: sys.stderr.write(f"{PROGRAM}: {text}\n"))
                prepare_workers(client)
                reached = time.monotonic()
                progress.start = reached
                threads = run_cases(client, cases, todo, store, args.batch)
                ran = time.monotonic() - reached
        progress.end()
    except SchedulerLost as error:
        progress.end()
        kept = ("the batches stored so far are kept: run the census again to complete the table" if sqlite
                else "no table was written: run the census again")
        raise OSError(f"{error}; {kept}") from None
    finally:
        if database:
            database.close()
    if not sqlite:
        text = census_json(values) if form == "json" else census_csv(values)
        write_table(path, text)
    if not args.quiet:
        sys.stderr.write(summary(classes, len(cases), len(todo), ran, threads, reached - start))
    return 0


def main(argv):
    return census(parser().parse_args(argv))
