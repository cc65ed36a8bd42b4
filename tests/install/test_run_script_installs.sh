#!/usr/bin/env bash
# Checks that what scripts/run.sh builds is enough for "cmake --install": every file the install
# copies out of the build tree is made by the targets run.sh names (ninja's graph of them), or by
# CMake itself at configure time. A file only the default target makes would be missing after
# run.sh, and the install would fail.
# SPDX-License-Identifier: MIT
#
# usage: test_run_script_installs.sh BUILD_DIR SOURCE_DIR   (a Ninja build of SOURCE_DIR)
set -uo pipefail

build=$(realpath "${1:?usage: test_run_script_installs.sh BUILD_DIR SOURCE_DIR}")
source_dir=$(realpath "${2:?usage: test_run_script_installs.sh BUILD_DIR SOURCE_DIR}")
name=test_run_script_installs
source "$(dirname "$0")/../support/check_script.sh"
require_tools ninja perl

# The targets after "--target" on run.sh's build line.
targets=$(sed -n 's/^cmake --build .* --target \(.*\)$/\1/p' "$source_dir/scripts/run.sh")
[ -n "$targets" ] || fail "scripts/run.sh has no 'cmake --build ... --target' line"
# shellcheck disable=SC2086  # the targets are words
ninja -C "$build" -t graph $targets >"$work/graph.dot" 2>"$work/graph.err" ||
    fail "ninja knows no target among '$targets': $(cat "$work/graph.err")"
sed -n 's/.*label="\([^"]*\)".*/\1/p' "$work/graph.dot" | sort -u >"$work/made.txt"

# Every path the install scripts copy, one a line.
# A file(INSTALL ... FILES "a" "b") call may span lines.
find "$build" -name cmake_install.cmake -exec cat {} + |
    perl -0777 -ne 'while (/file\(INSTALL\b[^)]*?\bFILES\b([^)]*)\)/sg) { my $f = $1; print "$1\n" while $f =~ /"([^"]*)"/g }' |
    sort -u >"$work/installed.txt"
[ -s "$work/installed.txt" ] || fail "no installed files found in $build/cmake_install.cmake"

missing=()
while read -r path; do
    case $path in "$build"/*) ;; *) continue ;; esac  # a source file is always there
    # A folder is copied with what it holds.
    if [ -d "$path" ]; then files=$(find "$path" -type f); else files=$path; fi
    for file in $files; do
        relative=${file#"$build"/}
        grep -qxF "$relative" "$work/made.txt" && continue
        # A library's version links are made by the step that makes the link they point to.
        if [ -L "$file" ]; then
            pointed=$(dirname "$relative")/$(readlink "$file")
            grep -qxF "${pointed#./}" "$work/made.txt" && continue
        fi
        # Not made by a build step at all: CMake wrote it when configuring.
        ninja -C "$build" -t query "$relative" 2>/dev/null | grep -q '^  input:' || continue
        missing+=("$relative")
    done
done <"$work/installed.txt"
[ ${#missing[@]} -eq 0 ] ||
    fail "cmake --install copies files that scripts/run.sh ($targets) does not build: ${missing[*]}"
pass "the $(grep -c "^$build/" "$work/installed.txt") build-tree paths cmake --install copies are all built by run.sh's '$targets'"
