#!/usr/bin/env python3
# Compares what a shared library exports with what its installed headers mark with VEXILANT_API.
# SPDX-License-Identifier: MIT
#
# usage: check_exports.py LIBRARY HEADER...
# Every symbol LIBRARY defines in its dynamic table (nm -D --defined-only, demangled) must be a
# function or object of namespace vexilant declared with VEXILANT_API in one of the headers, and
# every such declaration must be exported, as many overloads as are declared. Prints what differs
# and exits 1 then; prints the number of exported names and exits 0 when they agree.
import collections
import re
import subprocess
import sys


def exported(library):
    """Qualified name -> the distinct signatures the library exports under it."""
    listing = subprocess.run(["nm", "-D", "--defined-only", "-C", library], check=True,
                             capture_output=True, text=True).stdout
    names = collections.defaultdict(set)
    for line in listing.splitlines():
        parts = line.split(None, 2)
        if len(parts) < 3:
            continue
        symbol = parts[2]
        # A function's name ends at its parameter list; an object's name is the whole symbol.
        # (The engine's own names carry no template arguments, so the first parenthesis is it.)
        # The ABI tags the compiler adds ("rule_digits[abi:cxx11]") are no part of the name.
        name = re.sub(r"\[abi:\w+\]", "", symbol.split("(", 1)[0]) if symbol.startswith("vexilant::") else symbol
        names[name].add(symbol)
    return names


# The declared name of a marked declaration: an operator, a constructor or destructor, a
# function, or an object (the name before its array bounds or its semicolon).
OPERATOR = re.compile(r"\b(operator\s*(?:\(\)|[^\s(]+))\s*\(")
FUNCTION = re.compile(r"(~?\b\w+)\s*\(")
OBJECT = re.compile(r"(\b\w+)\s*(?:\[[^\]]*\])?\s*(?:=[^;]*)?;")
CLASS = re.compile(r"^(?:class|struct)\s+(?:VEXILANT_API\s+)?(\w+)\b[^;]*\{")


def marked(headers):
    """Qualified name -> how many declarations the headers mark under it."""
    names = collections.Counter()
    for header in headers:
        text = re.sub(r"//[^\n]*", "", open(header, encoding="utf-8").read())
        scope = None  # the class whose body the line is in: its members are qualified by it
        pending = None  # a marked declaration read so far: it may go on over several lines
        for line in text.splitlines():
            if line.lstrip().startswith("#"):
                continue
            opened = CLASS.match(line)
            if opened:
                scope = opened.group(1)
            elif line.startswith("};"):
                scope = None
            if pending is None and "VEXILANT_API" in line:
                pending = line.split("VEXILANT_API", 1)[1]
            elif pending is not None:
                pending += " " + line
            if pending is None or (";" not in pending and "{" not in pending):
                continue
            declaration, pending = pending, None
            match = OPERATOR.search(declaration) or FUNCTION.search(declaration) or OBJECT.search(declaration)
            if not match:
                sys.exit(f"check_exports: no declared name in {header}: {declaration.strip()}")
            qualifier = f"vexilant::{scope}::" if scope else "vexilant::"
            names[qualifier + re.sub(r"\s+", "", match.group(1))] += 1
    return names


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: check_exports.py LIBRARY HEADER...")
    library, headers = sys.argv[1], sys.argv[2:]
    have = exported(library)
    want = marked(headers)
    faults = []
    for name in sorted(set(have) - set(want)):
        faults.append(f"exported but not marked in the installed headers: {', '.join(sorted(have[name]))}")
    for name in sorted(set(want) - set(have)):
        faults.append(f"marked VEXILANT_API but not exported: {name}")
    for name in sorted(set(want) & set(have)):
        if len(have[name]) != want[name]:
            faults.append(f"{name}: {want[name]} declarations marked, {len(have[name])} exported: "
                          f"{', '.join(sorted(have[name]))}")
    if faults:
        print("\n".join(faults))
        sys.exit(1)
    print(len(have))


if __name__ == "__main__":
    main()
