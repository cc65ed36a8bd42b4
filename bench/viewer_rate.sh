#!/usr/bin/env bash
# Measures the real viewer's generation rate under a private Xvfb (1280 x 1024): a drawn run and a
# run with drawing off. A measurement, not a test: it prints the rates and judges nothing.
#
# usage: bench/viewer_rate.sh VEXILANT [SIZE [SECONDS]]   (grid size, default 127; SECONDS per
# run, default 3). VEXILANT_THREADS is passed on to the viewer.
#
# The title shows the generation count only while the viewer is idle, so each run is timed from
# the left click that starts it to the right click that stops it (date +%s%N around the clicks);
# the right click adds one drawn generation, which is taken off. Drawing is turned off by a
# second left click sent right after the first (some 30 ms of that run are drawn). When
# vexilant-render sits beside the viewer, its rate for the same grid is printed too: the step
# alone, with no window and no queue to look at, the most a run with drawing off can reach.
# SPDX-License-Identifier: MIT
E2E_MEASUREMENT=1
source "$(dirname "$0")/../tests/e2e/lib.sh"

viewer=$(realpath "${1:?usage: viewer_rate.sh VEXILANT [SIZE [SECONDS]]}")
size=${2:-127}
seconds=${3:-3}
case "$size" in
    '' | *[!0-9]*) echo "viewer_rate.sh: SIZE must be an odd grid size, not \"$size\"" >&2; exit 2 ;;
esac
case "$seconds" in
    '' | *[!0-9.]*) echo "viewer_rate.sh: SECONDS must be a number, not \"$seconds\"" >&2; exit 2 ;;
esac
render=$(dirname "$viewer")/vexilant-render

e2e_setup
e2e_require_tools xdotool xwininfo xdpyinfo awk
e2e_start_xvfb
mkdir -p "$E2E_DIR/work"
cd "$E2E_DIR/work" || e2e_fail "cannot enter $E2E_DIR/work"

e2e_start viewer "$viewer" -s "$size"
viewer_pid=$E2E_PID
e2e_find_window $(( size / 2 )) 120
window=$E2E_WINDOW
e2e_log "start-up growth done: title \"$(( size / 2 ))\""

title_is_count() {
    [[ "$(e2e_window_title "$window")" =~ ^[0-9]+$ ]]
}

# Waits SECONDS; for a drawn run also counts the presentations meanwhile, from outside and without
# slowing the viewer: each presentation is one flush of the window's backing store, which sends
# the X server the picture and then a request whose reply says it was taken, two writev calls of
# the main thread (the Qt backend's reader thread receives the replies). perf counts the writev
# calls of that thread with the kernel's trace point; prints the presentations per second, or
# nothing when perf cannot count.
wait_and_count() {  # drawn: 1 or 0
    if [ "$1" = 1 ] && command -v perf >/dev/null &&
        perf stat -x, -e syscalls:sys_enter_writev -t "$viewer_pid" -o "$E2E_DIR/perf.txt" -- sleep "$seconds" 2>/dev/null; then
        awk -F, -v s="$seconds" '$3 ~ /sys_enter_writev/ && $1 ~ /^[0-9]+$/ { printf "%.0f", $1 / 2 / s }' "$E2E_DIR/perf.txt"
    else
        sleep "$seconds"
    fi
}

# One run: the left clicks that start it, SECONDS, the right click; prints generations per second.
measure() {  # label, number of left clicks
    local before after t0 t1 shown=""
    before=$(e2e_window_title "$window")
    [[ "$before" =~ ^[0-9]+$ ]] || e2e_fail "$1: the title \"$before\" is no count"
    xdotool mousemove --window "$window" 60 60
    t0=$(date +%s%N)
    xdotool click --repeat "$2" --delay 30 1
    e2e_wait_for 10 e2e_title_is "$window" Stepping || e2e_fail "$1: the run did not start"
    shown=$(wait_and_count $(( $2 == 1 )))
    xdotool click 3
    t1=$(date +%s%N)
    e2e_wait_for 60 title_is_count || e2e_fail "$1: the run did not stop within 60 s of the right click"
    after=$(e2e_window_title "$window")
    awk -v label="$1" -v g=$(( after - before - 1 )) -v ns=$(( t1 - t0 )) -v shown="$shown" \
        'BEGIN { printf "%-22s %10d generations in %6.3f s: %12.0f generations per second", label, g, ns / 1e9, g / (ns / 1e9)
                 if (shown != "") printf ", %s presentations per second", shown
                 printf "\n" }'
}

measure "drawn run" 1
measure "run, drawing off" 2

if [ -x "$render" ]; then
    # About as many generations as the viewer's runs compute in their time.
    generations=$(( 300000 * 127 * 127 / (size * size) + 100 ))
    "$render" -s "$size" -g "$generations" -v -o "$E2E_DIR/render.bmp" >/dev/null 2>"$E2E_DIR/render.txt" &&
        echo "vexilant-render -s $size -g $generations -v: $(tail -n 1 "$E2E_DIR/render.txt")"
fi

e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" 20 "Esc"
