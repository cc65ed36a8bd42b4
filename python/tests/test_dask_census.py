# The census on Dask: a scheduler and two workers started here as processes on 127.0.0.1, the
# embedded LocalCluster, lost workers and clients, and the report of the database.
# SPDX-License-Identifier: MIT
import contextlib
import queue
import re
import socket
import sqlite3
import subprocess
import sys
import threading
import time
from pathlib import Path

import distributed
import pytest

import vexilant
from dask_processes import DaskProcesses, isolated_env, wait_for
from vexilant.cluster_census import MAX_BATCH, batches_of



# A few hundred quick cases: sizes, rules and seeds in the renderer's order.
QUICK = ["--rules", "0-63,1357m", "-s", "15,17", "-x", "1-2", "--cycle-limit", "3000"]
QUICK_COUNT = 65 * 2 * 2
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")

# Cases slow enough (a few seconds on two workers) to kill something part way.
SLOW = ["--rules", "0-299", "-s", "31", "--cycle-limit", "40000"]
SLOW_COUNT = 300


def busy_workers(client):
    """The tasks each worker (by name) is running or holding, as the scheduler sees them."""
    # A local function: pickled by value, as the scheduler cannot import this file.
    def on_scheduler(dask_scheduler):
        return {str(ws.name): len(ws.processing) for ws in dask_scheduler.workers.values()}

    return client.run_on_scheduler(on_scheduler)


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    dask = DaskProcesses(tmp_path_factory.mktemp("dask"))
    client = None
    try:
        dask.start_scheduler()
        dask.start_worker("w1")
        dask.start_worker("w2")
        client = distributed.Client(dask.address, timeout=30, set_as_default=False)
        client.wait_for_workers(2, timeout=60)
        dask.client = client
        yield dask
    finally:
        if client is not None:
            client.close()
        dask.stop()


def run_census(args, env, cwd, timeout=240):
    return subprocess.run([sys.executable, "-m", "vexilant", "census", *args], capture_output=True, text=True,
                          env=env, cwd=cwd, timeout=timeout)


def start_census(args, env, cwd):
    return subprocess.Popen([sys.executable, "-m", "vexilant", "census", *args], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env, cwd=cwd)


def table(path):
    """The census table's statement and its rows, each value with its SQLite type, in key order."""
    db = sqlite3.connect(path)
    try:
        schema = db.execute("SELECT sql FROM sqlite_master WHERE name = 'census'").fetchone()
        columns = [row[1] for row in db.execute("PRAGMA table_info(census)")]
        typed = ", ".join(f"{c}, typeof({c})" for c in columns)
        rows = db.execute(f"SELECT {typed} FROM census ORDER BY rule, size, mirror, seed, cycle_limit").fetchall()
        return schema, rows
    finally:
        db.close()


def row_count(path):
    if not Path(path).exists():
        return 0
    db = sqlite3.connect(path)
    try:
        return db.execute("SELECT count(*) FROM census").fetchone()[0]
    except sqlite3.OperationalError:  # the table is not made yet
        return 0
    finally:
        db.close()


@pytest.fixture(scope="module")
def slow_reference(renderer, tmp_path_factory):
    path = tmp_path_factory.mktemp("reference") / "slow.sqlite"
    renderer("--census", *SLOW, "-o", path)
    return table(path)


@pytest.mark.parametrize("suffix", [".csv", ".json", ".sqlite"])
def test_rows_equal_the_renderers_in_every_form(cluster, renderer, tmp_path, suffix):
    mine, theirs = tmp_path / f"dask{suffix}", tmp_path / f"render{suffix}"
    result = run_census([*QUICK, "--scheduler", cluster.address, "--batch", "7", "--progress", "-o", mine.name],
                        cluster.env, tmp_path)
    assert result.returncode == 0, result.stderr
    renderer("--census", *QUICK, "-o", theirs)
    if suffix == ".sqlite":
        assert table(mine) == table(theirs)
        assert row_count(mine) == QUICK_COUNT
    else:
        assert mine.read_bytes() == theirs.read_bytes()
    assert f"{QUICK_COUNT} cases ({QUICK_COUNT} run, 0 already there)" in result.stderr
    assert "on 2 worker threads" in result.stderr
    # Asked for, the progress is shown on a pipe too: at least its last line.
    assert f"vexilant census: case {QUICK_COUNT} of {QUICK_COUNT}, " in result.stderr


def test_census_function_on_a_client_gives_the_local_rows(cluster):
    asked = dict(rules=range(40), sizes=(15, 9), seeds=(None, 3), cycle_limit=2000)
    heard = []
    on_cluster = vexilant.census(**asked, client=cluster.client, progress=lambda done, of: heard.append((done, of)))
    here = vexilant.census(**asked)
    assert len(here) == 160
    assert on_cluster == here
    # Each batch stored is heard, up to every case.
    assert heard[-1] == (160, 160) and [done for done, _ in heard] == sorted(done for done, _ in heard)


def test_a_worker_killed_part_way_loses_nothing(cluster, slow_reference, tmp_path):
    database = tmp_path / "census.sqlite"
    census = start_census([*SLOW, "--scheduler", cluster.address, "--batch", "3", "-q", "-o", database.name],
                          cluster.env, tmp_path)
    try:
        # Part way: rows stored already, and tasks on the worker about to be killed.
        wait_for(lambda: row_count(database) > 0 and busy_workers(cluster.client).get("w2"),
                 120, "rows stored and tasks on w2")
        cluster.kill("w2")
        assert row_count(database) < SLOW_COUNT, "the census ended before the worker was killed"
        out, err = census.communicate(timeout=240)
    finally:
        if census.poll() is None:
            census.kill()
            census.wait()
        cluster.start_worker("w2-again")
        cluster.client.wait_for_workers(2, timeout=60)
    assert census.returncode == 0, err
    assert err == "", "-q: nothing on stderr, Dask's lines neither"
    assert table(database) == slow_reference
    assert row_count(database) == SLOW_COUNT


def lines_of(stream):
    """A queue that a thread fills with the stream's lines as they come, None at its end."""
    lines = queue.Queue()

    def read():
        for line in stream:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    return lines


@contextlib.contextmanager
def census_on_its_own_cluster(folder, workers):
    """The SLOW census into folder/census.sqlite, started against a scheduler of its own with the
    named workers; the census, the workers and the scheduler are ended when the block ends."""
    dask = DaskProcesses(folder / "dask")
    try:
        dask.start_scheduler()
        for name in workers:
            dask.start_worker(name)
        census = start_census([*SLOW, "--scheduler", dask.address, "--batch", "3", "-o", "census.sqlite"],
                              dask.env, folder)
        try:
            yield dask, census
        finally:
            if census.poll() is None:
                census.kill()
                census.wait()
    finally:
        dask.stop()


def test_a_lost_scheduler_is_one_line_and_the_census_run_again_completes(cluster, slow_reference, tmp_path):
    database = tmp_path / "census.sqlite"
    with census_on_its_own_cluster(tmp_path, ["w1", "w2"]) as (dask, census):
        wait_for(lambda: row_count(database) > 0, 120, "the first rows stored")
        dask.kill("scheduler")
        _, err = census.communicate(timeout=120)
    assert census.returncode == 1
    assert err == (f"vexilant census: the Dask scheduler {dask.address} was lost part way; the batches stored so "
                   "far are kept: run the census again to complete the table\n")
    stored = row_count(database)
    assert 0 < stored < SLOW_COUNT
    again = run_census([*SLOW, "--scheduler", cluster.address, "--batch", "3", "-o", database.name],
                       cluster.env, tmp_path)
    assert again.returncode == 0, again.stderr
    assert f"({SLOW_COUNT - stored} run, {stored} already there)" in again.stderr
    assert table(database) == slow_reference


def test_a_scheduler_without_workers_is_said_to_wait_and_the_census_goes_on_when_they_come(slow_reference, tmp_path):
    database = tmp_path / "census.sqlite"
    with census_on_its_own_cluster(tmp_path, []) as (dask, census):
        lines = lines_of(census.stderr)
        said = wait_for(lambda: None if lines.empty() else lines.get(), 60, "a line of the census")
        assert said == f"vexilant census: the Dask scheduler {dask.address} has 0 workers: waiting for workers " \
                       "to join it\n"
        assert row_count(database) == 0
        dask.start_worker("w1")
        dask.start_worker("w2")
        assert census.wait(timeout=180) == 0
    rest = []
    while (line := lines.get(timeout=30)) is not None:
        rest.append(line)
    assert re.fullmatch(r"vexilant census: [12] Dask workers? \([12] threads?\) joined after \d+\.\d s: the census "
                        r"goes on\n", rest[0]), rest
    # The summary counts the workers that ran batches, not the none there were at the start.
    assert f"{SLOW_COUNT} cases ({SLOW_COUNT} run, 0 already there)" in rest[1] and "on 2 worker threads" in rest[1], rest
    assert table(database) == slow_reference


def test_the_client_killed_and_run_again_completes_the_same_table(cluster, slow_reference, tmp_path):
    database = tmp_path / "census.sqlite"
    args = [*SLOW, "--scheduler", cluster.address, "--batch", "3", "-o", database.name]
    census = start_census(args, cluster.env, tmp_path)
    try:
        wait_for(lambda: row_count(database) > 0, 120, "the first rows stored")
    finally:
        census.kill()
        census.communicate(timeout=30)
    stored = row_count(database)
    assert 0 < stored < SLOW_COUNT, "the census was not killed part way"
    again = run_census(args, cluster.env, tmp_path)
    assert again.returncode == 0, again.stderr
    # The cases stored before the kill are not sent again.
    assert f"{SLOW_COUNT} cases ({SLOW_COUNT - stored} run, {stored} already there)" in again.stderr
    assert table(database) == slow_reference


def silent_listener():
    """A socket on 127.0.0.1 that takes connections into its backlog and never answers."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    return listener


def closed_port():
    """A socket on 127.0.0.1 closed again: its port refuses connections."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    return listener


@pytest.mark.parametrize("make", [silent_listener, closed_port], ids=["silent", "refusing"])
def test_a_scheduler_that_does_not_answer_is_reported_in_bounded_time(tmp_path, make):
    held = make()
    port = held.getsockname()[1]
    if make is closed_port:
        held.close()
    try:
        address = f"tcp://127.0.0.1:{port}"
        started = time.monotonic()
        result = run_census(["--rules", "0-3", "-s", "9", "--scheduler", address, "--connect-timeout", "2",
                             "-o", "c.sqlite"], isolated_env(tmp_path), tmp_path, timeout=60)
        elapsed = time.monotonic() - started
    finally:
        held.close()
    assert result.returncode == 1
    assert f"vexilant census: cannot reach the Dask scheduler at {address}: no answer within 2 s" in result.stderr
    assert "Traceback" not in result.stderr
    assert elapsed < 30


def test_workers_without_the_package_are_reported_before_any_case(tmp_path):
    dask = DaskProcesses(tmp_path / "bare")
    dask.env.pop("PYTHONPATH")
    try:
        dask.start_scheduler()
        dask.start_worker("bare")
        wait_for(lambda: "Registered to" in (dask.folder / "bare.log").read_text(), 60, "the worker registered")
        result = run_census(["--rules", "0-3", "-s", "9", "--scheduler", dask.address, "-o", "c.sqlite"],
                            isolated_env(tmp_path), tmp_path, timeout=120)
    finally:
        dask.stop()
    assert result.returncode == 1
    assert "a Dask worker cannot import vexilant" in result.stderr and "Traceback" not in result.stderr
    assert row_count(tmp_path / "c.sqlite") == 0


def test_the_embedded_cluster_needs_nothing_started(renderer, tmp_path):
    args = ["--rules", "0-40", "-s", "13", "-x", "4", "--cycle-limit", "2000"]
    result = run_census([*args, "-j", "2", "-o", "dask.csv"], isolated_env(tmp_path), tmp_path, timeout=180)
    assert result.returncode == 0, result.stderr
    renderer("--census", *args, "-o", tmp_path / "render.csv")
    assert (tmp_path / "dask.csv").read_bytes() == (tmp_path / "render.csv").read_bytes()
    assert "41 cases (41 run, 0 already there)" in result.stderr and "on 2 worker threads" in result.stderr
    assert "case 41 of 41" not in result.stderr  # no progress on a pipe unless asked for
    # The workers' files were in a folder of the census's own, removed with the cluster: not in
    # the dask-worker-space that every user's Dask shares in the temporary folder.
    assert list((tmp_path / "tmp").iterdir()) == []


@pytest.mark.parametrize("args, message", [
    (["-o", "c.png"], "invalid -o 'c.png': '.png' is none of .csv, .json and .sqlite"),
    (["--rules", "0-2000", "-o", "c.csv"], "--rules"),
    (["--batch", "0", "-o", "c.csv"], "invalid batch size '0'"),
    (["-j", "0", "-o", "c.csv"], "invalid number of workers '0'"),
])
def test_refusals_start_no_cluster(tmp_path, args, message):
    result = run_census(args, isolated_env(tmp_path), tmp_path, timeout=60)
    assert result.returncode == 1
    assert message in result.stderr and "Try 'python3 -m vexilant census --help'" in result.stderr
    assert not list(tmp_path.glob("c.*"))


@pytest.mark.parametrize("count, workers, batch", [(1, 4, None), (7, 1, None), (1000, 3, None),
                                                   (10000, 2, None), (10, 3, 4), (5, 8, 1)])
def test_batches_hold_every_case_once(count, workers, batch):
    batches = batches_of(list(range(count)), workers, batch)
    assert sorted(i for b in batches for i in b) == list(range(count))
    assert max(len(b) for b in batches) <= (batch or MAX_BATCH)
    assert len(batches) >= min(count, workers)  # every worker gets one


def png_size(path):
    data = Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def test_report_counts_classes_and_periods_and_draws(renderer, tmp_path):
    database = tmp_path / "census.sqlite"
    renderer("--census", "--rules", "0-127", "-s", "21", "--cycle-limit", "5000", "-o", database)
    result = subprocess.run([sys.executable, "-m", "vexilant", "report", str(database), "--classes",
                             "oscillates,still", "--atlas", "a.png", "--histogram", "h.png"],
                            capture_output=True, text=True, env=isolated_env(tmp_path), cwd=tmp_path, timeout=120)
    assert result.returncode == 0, result.stderr
    db = sqlite3.connect(database)
    by_class = db.execute("SELECT class, count(*) FROM census GROUP BY class").fetchall()
    by_period = db.execute("SELECT class, period, count(*) FROM census GROUP BY class, period").fetchall()
    db.close()
    lines = [line.split() for line in result.stdout.splitlines()]
    for kind, count in by_class:
        assert [*kind.split(), str(count)] in lines
    for kind, period, count in by_period:
        assert [*kind.split(), "-" if period is None else str(period), str(count)] in lines
    width, height = png_size(tmp_path / "a.png")
    assert width > 100 and height > 100
    assert png_size(tmp_path / "h.png") == (900, 520)


@pytest.mark.parametrize("args, message", [
    (["missing.sqlite"], "cannot open 'missing.sqlite'"),
    (["census.sqlite", "--classes", "blinks"], "unknown class 'blinks'"),
])
def test_report_refusals(renderer, tmp_path, args, message):
    renderer("--census", "--rules", "0-3", "-s", "9", "-o", tmp_path / "census.sqlite")
    result = subprocess.run([sys.executable, "-m", "vexilant", "report", *args], capture_output=True, text=True,
                            env=isolated_env(tmp_path), cwd=tmp_path, timeout=60)
    assert result.returncode == 1
    assert message in result.stderr
