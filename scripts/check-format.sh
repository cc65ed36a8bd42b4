#!/usr/bin/env bash
# Checks the C++ files against .clang-format with Debian 12's clang-format (14, the version the
# file is written for), or formats them in place.
#
# usage: scripts/check-format.sh [--fix] [FILE ...]
# Without FILEs: every .cpp and .h file git knows in the tree (the fuzz corpora hold none). It
# prints each file that differs and a last line "check-format: D of N files differ" (or "...
# every file as .clang-format writes it"), and exits 1 when any differs, 2 when it cannot check.
# --fix rewrites the files that differ instead.
# SPDX-License-Identifier: MIT
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

fix=0
if [ "${1:-}" = --fix ]; then
    fix=1
    shift
fi
# The file's options (AllowShortIfStatementsOnASingleLine: WithoutElse, ...) read as version 14
# reads them; another major version formats some constructs differently.
format=${CLANG_FORMAT:-}
if [ -z "$format" ]; then
    for candidate in clang-format-14 clang-format; do
        command -v "$candidate" >/dev/null 2>&1 && { format=$candidate; break; }
    done
fi
if [ -z "$format" ]; then
    echo "check-format: clang-format is not installed (Debian package clang-format)" >&2
    exit 2
fi
version=$("$format" --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')
if [ "$version" != 14 ]; then
    echo "check-format: $format is version ${version:-unknown}; .clang-format is written for clang-format 14" >&2
    exit 2
fi

files=("$@")
if [ "${#files[@]}" -eq 0 ]; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if [ "${#files[@]}" -eq 0 ]; then
    echo "check-format: no C++ file to check" >&2
    exit 2
fi

differ=0
for file in "${files[@]}"; do
    if ! "$format" --style=file "$file" | cmp -s - "$file"; then
        differ=$(( differ + 1 ))
        if [ "$fix" = 1 ]; then
            "$format" --style=file -i "$file" || exit 2
            echo "formatted $file"
        else
            echo "differs: $file"
        fi
    fi
done
if [ "$fix" = 1 ]; then
    echo "check-format: formatted $differ of ${#files[@]} files"
    exit 0
fi
if [ "$differ" -eq 0 ]; then
    echo "check-format: ${#files[@]} files, every file as .clang-format writes it"
    exit 0
fi
echo "check-format: $differ of ${#files[@]} files differ from .clang-format (scripts/check-format.sh --fix formats them)"
exit 1
