# python3 -m vexilant: the census on a Dask cluster and the report of its database.
# SPDX-License-Identifier: MIT
import sys

USAGE = """usage: python3 -m vexilant census [--rules LIST] [-s SIZES] [-x SEEDS] [-m] [--cycle-limit L] -o FILE
                                [--scheduler tcp://HOST:PORT] [-j N] [--batch N] [--progress] [-q]
       python3 -m vexilant report DB [--atlas FILE] [--histogram FILE] [--classes LIST]
Each command's --help tells more.
"""


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        (sys.stdout if argv else sys.stderr).write(USAGE)
        return 0 if argv else 1
    command, rest = argv[0], argv[1:]
    if command == "census":
        from .census_command import main as run
    elif command == "report":
        from .census_report import main as run
    else:
        sys.stderr.write(f"vexilant: unknown command '{command}'\n{USAGE}")
        return 1
    return run(rest)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
