# The "ok ..." / "FAILED ..." lines of the documents' checkers and their closing count line.
# SPDX-License-Identifier: MIT
import sys


class Checks:
    def __init__(self, name):
        self.name, self.passed, self.failed = name, 0, 0

    def __call__(self, what, ok, detail=""):
        if ok:
            self.passed += 1
            print("ok      " + what)
        else:
            self.failed += 1
            print("FAILED  " + what + (": " + detail if detail else ""))

    def finish(self):
        """Prints "NAME: P passed, F failed" and exits non-zero on a failure or when nothing ran."""
        print(f"{self.name}: {self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed or not self.passed else 0)
