#!/usr/bin/env bash
# Measures the real viewer's generation rate at N = 127 under a private Xvfb: a drawn run and a
# run with drawing off. A measurement, not a test: it prints the rates and judges nothing.
#
# usage: bench/viewer_rate.sh VEXILANT [SECONDS]     (SECONDS per run, default 3)
#
# The title shows the generation count only while the viewer is idle, so each run is timed from
# the left click that starts it to the right click that stops it (date +%s%N around the clicks);
# the right click adds one drawn generation, which is taken off. Drawing is turned off by a
# second left click sent right after the first (some 30 ms of that run are drawn). When
# vexilant-render sits beside the viewer, its rate for the same grid is printed too: the step
# alone, with no window and no queue to look at, the most a run with drawing off can reach.
source "$(dirname "$0")/../tests/e2e/lib.sh"

viewer=$(realpath "${1:?usage: viewer_rate.sh VEXILANT [SECONDS]}")
seconds=${2:-3}
case "$seconds" in
    '' | *[!0-9.]*) echo "viewer_rate.sh: SECONDS must be a number, not \"$seconds\"" >&2; exit 2 ;;
esac
render=$(dirname "$viewer")/vexilant-render

e2e_setup
e2e_require_tools xdotool xwininfo xdpyinfo awk
e2e_start_xvfb
mkdir -p "$E2E_DIR/work"
cd "$E2E_DIR/work" || e2e_fail "cannot enter $E2E_DIR/work"

e2e_start viewer "$viewer" -s 127
viewer_pid=$E2E_PID
e2e_find_window 63 90
window=$E2E_WINDOW
e2e_log "start-up growth done: title \"63\""

title_is_count() {
    [[ "$(e2e_window_title "$window")" =~ ^[0-9]+$ ]]
}

# One run: the left clicks that start it, SECONDS, the right click; prints generations per second.
measure() {  # label, number of left clicks
    local before after t0 t1
    before=$(e2e_window_title "$window")
    [[ "$before" =~ ^[0-9]+$ ]] || e2e_fail "$1: the title \"$before\" is no count"
    xdotool mousemove --window "$window" 60 60
    t0=$(date +%s%N)
    xdotool click --repeat "$2" --delay 30 1
    e2e_wait_for 10 e2e_title_is "$window" Stepping || e2e_fail "$1: the run did not start"
    sleep "$seconds"
    xdotool click 3
    t1=$(date +%s%N)
    e2e_wait_for 60 title_is_count || e2e_fail "$1: the run did not stop within 60 s of the right click"
    after=$(e2e_window_title "$window")
    awk -v label="$1" -v g=$(( after - before - 1 )) -v ns=$(( t1 - t0 )) \
        'BEGIN { printf "%-22s %10d generations in %6.3f s: %12.0f generations per second\n", label, g, ns / 1e9, g / (ns / 1e9) }'
}

measure "drawn run" 1
measure "run, drawing off" 2

if [ -x "$render" ]; then
    "$render" -s 127 -g 300000 -v -o "$E2E_DIR/render.bmp" >/dev/null 2>"$E2E_DIR/render.txt" &&
        echo "vexilant-render -s 127 -g 300000 -v: $(tail -n 1 "$E2E_DIR/render.txt")"
fi

e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" 20 "Esc"
