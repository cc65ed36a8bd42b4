# The progress of the package's long calls: a callable of the caller's, or a bar on stderr.
# SPDX-License-Identifier: MIT
"""How a long call reports its progress.

A call's progress= argument is one of:
  None or False  nothing is reported;
  a callable     progress(done, total) is called now and then on the calling thread, with
                 done and total in the call's own units (generations, thumbnails, cases),
                 and once more at the end (done == total when the call completed); an
                 exception it raises stops the call and comes out of it;
  True           a bar on stderr: tqdm's when tqdm is installed (Debian: python3-tqdm),
                 else a plain one.

Every long call of the package reports through reporting(): the compiled half calls
report(done, total) from its wait loop (module_waiting.h):

    with reporting(progress, "census", "case") as report:   # report: None or a callable
        rows = _vexilant._census(cases, report=report)
"""

import contextlib
import sys
import time


class _PlainBar:
    """A one-line bar on stderr, redrawn at most ten times a second and at the end."""

    def __init__(self, what):
        self.what = what
        self.drawn = None
        self.last = 0.0

    def __call__(self, done, total):
        now = time.monotonic()
        if done != total and now - self.last < 0.1:
            return
        self.last = now
        share = done / total if total else 1.0
        filled = int(30 * share)
        line = f"\r{self.what}: [{'#' * filled}{'.' * (30 - filled)}] {100 * share:3.0f}% {done}/{total}"
        if line != self.drawn:
            sys.stderr.write(line)
            sys.stderr.flush()
            self.drawn = line

    def close(self):
        if self.drawn is not None:
            sys.stderr.write("\n")
            sys.stderr.flush()


class _TqdmBar:
    """tqdm's bar, made at the first report, when the total is known."""

    def __init__(self, tqdm, what, unit):
        self.tqdm = tqdm
        self.what = what
        self.unit = unit
        self.bar = None

    def __call__(self, done, total):
        if self.bar is None:
            self.bar = self.tqdm(total=total, desc=self.what, unit=self.unit, file=sys.stderr, leave=True)
        if self.bar.total != total:
            self.bar.total = total
        self.bar.update(done - self.bar.n)

    def close(self):
        if self.bar is not None:
            self.bar.close()


def _bar(what, unit):
    try:
        from tqdm import tqdm
    except ImportError:
        return _PlainBar(what)
    return _TqdmBar(tqdm, what, unit)


@contextlib.contextmanager
def reporting(progress, what, unit="it"):
    """The report(done, total) callable for a call's progress= argument (None for none); a bar
    it drew is ended however the call ends."""
    if progress is None or progress is False:
        yield None
        return
    if progress is True:
        bar = _bar(what, unit)
        try:
            yield bar
        finally:
            bar.close()
        return
    if not callable(progress):
        raise TypeError("progress must be None, True, False or a callable taking done and total, "
                        f"not {type(progress).__name__}")
    yield progress
