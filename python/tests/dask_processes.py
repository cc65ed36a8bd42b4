# A Dask scheduler and workers as separate processes of this machine, started with Dask's own
# commands on 127.0.0.1 and kept inside one folder (home, configuration, worker files, logs).
# SPDX-License-Identifier: MIT
import json
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import vexilant

PACKAGE_PARENT = str(Path(vexilant.__file__).resolve().parents[1])


def wait_for(condition, timeout, what):
    """condition()'s first true value, looked for every 20 ms for at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"{what}: not within {timeout} s")
        time.sleep(0.02)


def isolated_env(folder):
    """The environment of everything Dask runs for a test: its home, configuration and temporary
    files in folder, and the vexilant package of the build importable."""
    folder = Path(folder)
    for name in ("home", "dask-config", "tmp"):
        (folder / name).mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, HOME=str(folder / "home"), DASK_CONFIG=str(folder / "dask-config"),
               TMPDIR=str(folder / "tmp"), DASK_TEMPORARY_DIRECTORY=str(folder / "tmp"),
               PYTHONPATH=PACKAGE_PARENT, PYTHONDONTWRITEBYTECODE="1")
    env.pop("DASK_SCHEDULER_ADDRESS", None)
    return env


def dask_command(role):
    """Dask's command for role (scheduler, worker), or its module where the command is missing."""
    found = shutil.which(f"dask-{role}")
    return [found] if found else [sys.executable, "-m", f"distributed.cli.dask_{role}"]


class DaskProcesses:
    """A scheduler and named workers, each a process of its own; stop() ends every one of them."""

    def __init__(self, folder):
        self.folder = Path(folder)
        self.env = isolated_env(folder)
        self.processes = {}
        self.address = None

    def _start(self, name, command):
        log = open(self.folder / f"{name}.log", "wb")
        self.processes[name] = subprocess.Popen(command, env=self.env, cwd=self.folder, stdout=log,
                                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        log.close()

    def start_scheduler(self, timeout=60):
        info = self.folder / "scheduler.json"
        self._start("scheduler", dask_command("scheduler") + [
            "--host", "127.0.0.1", "--port", "0", "--dashboard-address", "127.0.0.1:0", "--no-show",
            "--scheduler-file", str(info)])

        def address():
            self.check_alive("scheduler")
            try:
                return json.loads(info.read_text())["address"]
            except (OSError, ValueError, KeyError):
                return None

        self.address = wait_for(address, timeout, "the scheduler's address file")
        return self.address

    def start_worker(self, name, threads=1):
        """A worker without a nanny: the process killed is the one that runs the tasks."""
        self._start(name, dask_command("worker") + [
            self.address, "--host", "127.0.0.1", "--nthreads", str(threads), "--no-nanny", "--no-dashboard",
            # The worker's HTTP server runs even without a dashboard: on loopback too.
            "--dashboard-address", "127.0.0.1:0",
            "--name", name, "--local-directory", str(self.folder / name)])

    def check_alive(self, name):
        code = self.processes[name].poll()
        if code is not None:
            log = (self.folder / f"{name}.log").read_text(errors="replace")[-3000:]
            raise RuntimeError(f"dask {name} ended with exit code {code}:\n{log}")

    def kill(self, name):
        self.processes[name].send_signal(signal.SIGKILL)
        self.processes[name].wait(timeout=30)

    def stop(self):
        for process in self.processes.values():
            if process.poll() is None:
                process.terminate()
        for process in self.processes.values():
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(timeout=15)
