# The census on a Dask cluster: cases cut into batches, one task each, the rows streamed back to
# the caller as the tasks finish. Dask does the scheduling, the retries and the worker protocol.
# SPDX-License-Identifier: MIT
import contextlib
import logging
import os
import random
import signal
import sys
import tempfile
import threading
import time

from . import _vexilant

# A task costs Dask processor time whatever it does: in the census of the 1024 rules at N = 255 in
# tasks of one case on a LocalCluster of 15 workers, the workers spent 4.3 s beyond the engine's
# 16.6 s and the client's process (which holds the scheduler) 1.5 s, about 5.5 ms a task, taken
# from cores that run cases; and a worker stands idle for a moment after each task. The census of
# the 1024 rules at N = 127 took 5.1 s in tasks of one case against 2.4 s in tasks of 8 (the
# renderer: 2.3 s). A census case ranges from microseconds (a rule that dies out at once) to
# seconds (no cycle within the limit), so the cases are shuffled (a fixed order, the same every
# run) to give each batch a like share of the slow ones, and the batches shrink as the census goes
# on (guided self-scheduling): large ones while there is much left, single cases at the end, so no
# worker waits long for the last one. MAX_BATCH bounds what a lost worker makes Dask redo and how
# long rows wait to be stored.
GUIDE = 2
MAX_BATCH = 64


# The LocalCluster's workers run nothing but census tasks, each on a core of its own, and nobody
# watches their dashboards: what Dask's processes do in the background for a dashboard is taken
# from the cases. Measured on 15 cores, idle for 10 s, the 15 workers and the client (whose
# process holds the scheduler and the 15 nannies) took 6.9 s of processor time by default: 2.1 s
# less without the statistical profiler (a stack sample of each worker every 10 ms), 2.4 s less
# again with the event loop's health check every second instead of every 20 ms, and 0.68 s in all
# with the system and memory monitors at 5 s and 1 s. In the census of the 1024 rules at N = 255
# the engine threads were preempted 700 times instead of 4,500. The memory monitor still ends a
# worker that outgrows its share of the memory, a second later at most.
QUIET_LOCAL_CLUSTER = {
    "distributed.worker.profile.enabled": False,
    "distributed.admin.tick.interval": "1s",
    "distributed.admin.system-monitor.interval": "5s",
    "distributed.worker.memory.monitor-interval": "1s",
}


class SchedulerUnreachable(OSError):
    """The scheduler address did not answer within the time allowed."""


class SchedulerLost(OSError):
    """The scheduler went away part way: the tasks still out were cancelled with it."""


def run_batch(cases):
    """A task: the worker that ran it, its threads, and the rows of the cases, each run on this
    worker thread alone (the worker's other threads, and the other workers, have cores of their own)."""
    from distributed import get_worker

    worker = get_worker()
    threads = getattr(getattr(worker, "state", worker), "nthreads", 1)
    return worker.address, threads, _vexilant._census(cases, one_thread=True)


def batches_of(indexes, workers, batch_size=None):
    """The indexes, shuffled, cut into batches: of batch_size each, or by default each of the rest
    shared among GUIDE times the worker threads (at least 1, at most MAX_BATCH)."""
    order = list(indexes)
    random.Random(len(order)).shuffle(order)
    batches, at = [], 0
    while at < len(order):
        size = batch_size or max(1, min(MAX_BATCH, (len(order) - at) // (GUIDE * max(1, workers))))
        batches.append(order[at:at + size])
        at += size
    return batches


def worker_threads(client):
    """The worker threads the cluster had when the client last asked (at least 1, so that a
    cluster still starting gets batches too)."""
    workers = client.scheduler_info().get("workers", {})
    return max(1, sum(w.get("nthreads", 1) for w in workers.values()))


def running_workers(client):
    """The workers the scheduler has now, asked of it (the client's own view is refreshed only
    every few seconds)."""
    return client.sync(client.scheduler.identity)["workers"]


def wait_for_workers(client, say, every=60.0):
    """Returns once the cluster has a worker. A scheduler without one is said to be waiting, with
    the count, when the wait starts and every `every` seconds, and the workers once they come:
    a census never waits without a word."""
    workers = running_workers(client)
    if workers:
        return
    started = last = time.monotonic()
    say(f"the Dask scheduler {client.scheduler.address} has 0 workers: waiting for workers to join it")
    while not workers:
        time.sleep(0.2)
        workers = running_workers(client)
        if not workers and time.monotonic() - last >= every:
            last = time.monotonic()
            say(f"still waiting for Dask workers after {last - started:.0f} s: the scheduler has 0")
    threads = sum(w.get("nthreads", 1) for w in workers.values())
    say(f"{len(workers)} Dask worker{'s' if len(workers) != 1 else ''} ({threads} thread{'s' if threads != 1 else ''}) "
        f"joined after {time.monotonic() - started:.1f} s: the census goes on")
    client.wait_for_workers(1)  # the client's own view of the cluster, which the batches are cut by


@contextlib.contextmanager
def dask_logs_silenced():
    """Dask's own log lines off in this process for the block, as a LocalCluster's silence_logs
    does: the census words what matters itself (a lost scheduler is one line, not the traceback
    of Dask's reconnection), and -q means nothing else is said. Dask also logs the errors of its
    event loop's tasks to the logger of the module that ran them (asyncio's), which has no
    handler: a do-nothing handler at the root keeps Python's last-resort one from printing them."""
    import distributed  # noqa: F401  (its import sets up the handlers of its logger)

    handlers = [h for h in logging.getLogger("distributed").handlers if isinstance(h, logging.StreamHandler)]
    levels = [h.level for h in handlers]
    for handler in handlers:
        handler.setLevel(logging.CRITICAL)
    root = logging.getLogger()
    stand_in = logging.NullHandler() if not root.handlers else None
    if stand_in:
        root.addHandler(stand_in)
    try:
        yield
    finally:
        if stand_in:
            root.removeHandler(stand_in)
        for handler, level in zip(handlers, levels):
            handler.setLevel(level)


def _engine_version():
    return _vexilant.VERSION


def prepare_workers(client):
    """Has every worker of the cluster import the engine now: a worker that cannot is reported
    before any case is sent, and the census's time is not that of loading the module."""
    try:
        client.run(_engine_version)
    # A worker that cannot unpickle the probe sends back the text of its ImportError as a plain
    # Exception; any failure here means the same: the workers cannot run the cases.
    except Exception as error:  # noqa: BLE001
        raise OSError(f"a Dask worker cannot import vexilant ({error}): install the package where the "
                      "workers run or set PYTHONPATH for them") from None


def connect(address, timeout):
    """A Client of the scheduler at address; SchedulerUnreachable when it does not answer within
    timeout seconds (a refused connection is retried until then, as Dask does)."""
    from distributed import Client

    try:
        return Client(address, timeout=timeout)
    except (OSError, TimeoutError) as error:
        raise SchedulerUnreachable(
            f"cannot reach the Dask scheduler at {address}: no answer within {timeout:g} s ({error})") from None
    except ValueError as error:  # an address Dask cannot read
        raise SchedulerUnreachable(f"invalid Dask scheduler address '{address}': {error}") from None


def local_cores():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


@contextlib.contextmanager
def local_client(workers=None):
    """A LocalCluster on this machine for the time of the block: a worker process per core (or
    workers), one thread each, whose files go in a folder of their own under the user's temporary
    folder (Dask's temporary-directory when set), not the dask-worker-space that every user's
    Dask shares there; stopped, with its workers, and the folder removed, when the block ends
    however it ends."""
    import dask
    from distributed import Client, LocalCluster

    count = workers or local_cores()
    # Ctrl+C on the terminal reaches the workers too (one process group): they start with SIGINT
    # ignored, which a new interpreter keeps, so only this process answers it, and stops them.
    main = threading.current_thread() is threading.main_thread()
    previous = signal.signal(signal.SIGINT, signal.SIG_IGN) if main else None
    # The nannies hand their configuration to the workers they start; the scheduler and the
    # nannies read theirs as they go, so it holds until the cluster is stopped.
    base = dask.config.get("temporary-directory", None) or tempfile.gettempdir()
    with dask.config.set(QUIET_LOCAL_CLUSTER), tempfile.TemporaryDirectory(prefix="vexilant-census-",
                                                                         dir=base) as folder:
        try:
            # The scheduler's and the workers' HTTP servers (which they start even without a
            # dashboard) on free loopback ports, as the rest: nothing listens beyond this machine.
            cluster = LocalCluster(n_workers=count, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                   local_directory=folder, silence_logs=logging.CRITICAL)
        finally:
            if main:
                signal.signal(signal.SIGINT, previous)
        with cluster, Client(cluster) as client:
            # Every worker counted before the batches are cut by their threads.
            client.wait_for_workers(count)
            yield client


def run_cases(client, cases, indexes, on_batch, batch_size=None):
    """Runs cases[i] for every i of indexes on the cluster of client. on_batch(batch_indexes, rows)
    is called in this thread for each finished batch, in the order they finish. Returns the
    worker threads that ran batches (of the workers that ran any). A task that fails raises its
    error here; a worker that is lost has its tasks run again by Dask; a lost scheduler is
    SchedulerLost."""
    from distributed import KilledWorker, as_completed

    threads = worker_threads(client)
    batches = batches_of(list(indexes), threads, batch_size)
    if not batches:
        return 0
    lists = [[cases[i] for i in batch] for batch in batches]
    # The first batch of each worker thread goes alone, ahead of the rest: the scheduler takes in
    # all of a graph before it hands out any of it, and the 150 tasks of the 1024 rules on 15
    # workers kept every worker waiting for its first 20 to 60 ms, this wave 10 ms.
    futures = client.map(run_batch, lists[:threads], pure=False)
    futures += client.map(run_batch, lists[threads:], pure=False)
    batch_of = {future.key: batch for future, batch in zip(futures, batches)}
    # with_results: the rows are fetched in the background as tasks finish, not one round trip
    # to a worker for each batch from this loop.
    done = as_completed(futures, loop=client.loop, with_results=True)
    del futures  # as each finishes and is stored, its result is let go
    ran = {}  # worker address: its threads
    try:
        for future, result in done:
            # The scheduler gone, every task still out is cancelled, and comes back as its error.
            if future.cancelled() or isinstance(result, BaseException):
                raise SchedulerLost(f"the Dask scheduler {client.scheduler.address} was lost part way")
            worker, worker_threads_count, rows = result
            ran[worker] = worker_threads_count
            batch = batch_of.pop(future.key)
            if len(rows) != len(batch):  # a worker with another engine: nothing of it is stored
                raise RuntimeError(f"a task of {len(batch)} cases gave {len(rows)} rows")
            on_batch(batch, rows)
            future.release()
        return sum(ran.values())
    except KilledWorker as error:
        # Dask gave up on a batch whose workers died each time it ran (a case that kills them).
        raise OSError(f"the Dask workers running a batch were lost each time it ran ({error})") from None
    except MemoryError:
        raise OSError("not enough memory for the census on a Dask worker") from None


class Progress:
    """Cases done, rate and time left on stderr: redrawn in place on a terminal, else (when asked
    for) a line every few seconds."""

    def __init__(self, total, wanted, stream=sys.stderr):
        self.total = total
        self.stream = stream
        self.wanted = wanted
        self.in_place = wanted and stream.isatty()
        self.start = self.last = time.monotonic()
        self.shown = False

    def update(self, done, run):
        if not self.wanted:
            return
        now = time.monotonic()
        if now - self.last < (0.1 if self.in_place else 5.0) and done < self.total:
            return
        self.last = now
        elapsed = now - self.start
        rate = run / elapsed if elapsed > 0 else 0.0
        left = (self.total - done) / rate if rate > 0 else 0.0
        line = f"vexilant census: case {done} of {self.total}, {rate:.1f} cases/s, {left:.1f} s left"
        self.stream.write(f"\r{line}\033[K" if self.in_place else line + "\n")
        self.stream.flush()
        self.shown = True

    def end(self):
        if self.in_place and self.shown:
            self.stream.write("\r\033[K")
            self.stream.flush()
