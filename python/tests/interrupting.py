# Ctrl+C sent to a long call in a fresh interpreter: for the tests and python/bench/interrupt_latency.py.
# SPDX-License-Identifier: MIT
import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import vexilant

# The start of a child's code: report(done, total), handed to a call's progress=, prints "under
# way" at the first report, when the call has surely begun.
REPORTING_CHILD = """
import sys, time, vexilant
begun = False
def report(done, total):
    global begun
    if not begun:
        begun = True
        print("under way", flush=True)
"""


def interrupt(code, args=(), under_way="under way"):
    """Runs code (with sys.argv[1:] args, importing the same vexilant) until it prints the line
    under_way, sends it SIGINT, and returns when it was sent (time.monotonic, the clock a child
    reads too), the child's output lines after under_way, and its exit code. A child that never
    says under_way is killed after 60 s."""
    env = dict(os.environ, PYTHONPATH=str(Path(vexilant.__file__).resolve().parents[1]))
    child = subprocess.Popen([sys.executable, "-c", code, *map(str, args)], stdout=subprocess.PIPE, text=True,
                             env=env)
    guard = threading.Timer(60, child.kill)
    guard.start()
    try:
        first = child.stdout.readline()
        if first.strip() != under_way:
            raise AssertionError(f"the child said {first!r}, not {under_way!r}")
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        guard.cancel()
        child.kill()
        child.wait()
    return sent, out.splitlines(), child.returncode
