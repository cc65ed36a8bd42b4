# python3 -m vexilant: the census on a Dask cluster and the report of its database.
# SPDX-License-Identifier: MIT
import sys

USAGE = """usage: python3 -m vexilant census [--rules LIST] [-s SIZES] [-x SEEDS] [-m] [--cycle-limit L] -o FILE
                                  [--scheduler tcp://HOST:PORT] [-j N] [--batch N] [--progress] [-q]
       python3 -m vexilant report DB [--atlas FILE] [--histogram FILE] [--classes LIST] [--count N]
                                 [--size screen|column|page]
Each command's --help tells more.
"""


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        (sys.stdout if argv else sys.stderr).write(USAGE)
        return 0 if argv else 1
    command, rest = argv[0], argv[1:]
    if command == "census":
        from .census_command import INTERRUPTED, main as run
    elif command == "report":
        from .census_report import main as run
        INTERRUPTED = "nothing more is written"
    else:
        sys.stderr.write(f"vexilant: unknown command '{command}'\n{USAGE}")
        return 1
    program = f"vexilant {command}"
    try:
        return run(rest)
    except ValueError as error:  # what was asked for cannot be done
        sys.stderr.write(f"{program}: {error}\nTry 'python3 -m vexilant {command} --help' for more information.\n")
    except OSError as error:  # files, the network, the cluster
        sys.stderr.write(f"{program}: {error}\n")
    except KeyboardInterrupt:
        sys.stderr.write(f"\n{program}: interrupted; {INTERRUPTED}\n")
        return 130
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
