#!/usr/bin/env bash
# Checks tests/lsan.supp both ways with a Qt program that leaks on purpose (scripts/lsan-check/).
#
# usage: scripts/check-lsan-supp.sh BUILD_FOLDER
# The program leaks one block straight from main, one from a callback inside Qt's event loop and one
# from a widget's paint event, so its stacks run through Qt's libraries as the viewer's do. Under
# both the offscreen and the X11 platform (a private Xvfb), with the suppressions in force:
#   - all three of its own leaks must be reported: a pattern that matches Qt's event dispatch or
#     our own code would hide them, and the check fails;
#   - nothing else may be reported: a leak of Qt or fontconfig that the file misses fails too.
# Exits 0 when both hold.
# SPDX-License-Identifier: MIT
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check-lsan-supp.sh BUILD_FOLDER}
mkdir -p "$build"

if ! cmake -S "$root/scripts/lsan-check" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        >"$build/configure.log" 2>&1 || ! cmake --build "$build" >"$build/build.log" 2>&1; then
    cat "$build/configure.log" "$build/build.log" 2>/dev/null
    echo "check-lsan-supp.sh: the leak check program did not build"
    exit 1
fi

export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=1"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
markers=(leak_check_from_main leak_check_from_event leak_check_from_paint)
problems=0

# Reads one LSan report; complains about missing markers and about leaks that carry none.
judge_report() {  # platform, log
    local platform=$1 log=$2 marker foreign
    grep -q 'leak_check: painted=1' "$log" || {
        echo "check-lsan-supp.sh ($platform): the program did not paint; see $log"
        problems=$(( problems + 1 ))
        return
    }
    for marker in "${markers[@]}"; do
        if ! grep -q "in $marker" "$log"; then
            echo "check-lsan-supp.sh ($platform): the leak made in $marker was suppressed"
            problems=$(( problems + 1 ))
        fi
    done
    # A report block runs from "Direct/Indirect leak of" to the next blank line.
    foreign=$(awk '
        /^(Direct|Indirect) leak of/ { in_block = 1; block = $0; ours = 0; next }
        in_block && /^$/ { if (!ours) print block; in_block = 0; next }
        in_block { block = block "\n" $0; if ($0 ~ /leak_check_from_/) ours = 1 }
        END { if (in_block && !ours) print block }' "$log")
    if [ -n "$foreign" ]; then
        echo "check-lsan-supp.sh ($platform): leaks that tests/lsan.supp does not cover:"
        echo "$foreign"
        problems=$(( problems + 1 ))
    fi
    if grep -q 'Suppressions used:' "$log"; then
        echo "check-lsan-supp.sh ($platform): suppressions that matched:"
        sed -n '/Suppressions used:/,/^-*$/p' "$log" | sed -n '3,$p' | grep -v '^-*$' || true
    fi
}

# Offscreen: no X server needed.
offscreen_log=$build/offscreen.log
rm -f "$offscreen_log" "$build/xcb.log"
QT_QPA_PLATFORM=offscreen timeout 60 "$build/leak_check" >"$offscreen_log" 2>&1 </dev/null
judge_report offscreen "$offscreen_log"

# X11, as the end-to-end tests run the viewer: a private Xvfb and home (tests/e2e/lib.sh).
(
    # shellcheck source=../tests/e2e/lib.sh
    source "$root/tests/e2e/lib.sh"
    e2e_setup
    e2e_start_xvfb >/dev/null
    QT_QPA_PLATFORM=xcb timeout 60 "$build/leak_check" >"$build/xcb.log" 2>&1 </dev/null
    true
) >/dev/null || { echo "check-lsan-supp.sh: could not run the program under Xvfb"; problems=$(( problems + 1 )); }
[ -f "$build/xcb.log" ] && judge_report xcb "$build/xcb.log"

if [ "$problems" -ne 0 ]; then
    echo "check-lsan-supp.sh: tests/lsan.supp needs attention ($problems problem(s))"
    exit 1
fi
echo "check-lsan-supp.sh: tests/lsan.supp covers the leaks outside our code and none of ours"
