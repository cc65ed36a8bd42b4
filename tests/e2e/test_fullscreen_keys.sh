#!/usr/bin/env bash
# End-to-end test of fullscreen on a 1920x1080 Xvfb without a window manager: -f with Shift held at
# start-up is stretched; in the tiled sheet, tool keys pressed while an earlier one still works are
# dropped, and a tool key acts where the pointer was when the key went down.
#
# usage: test_fullscreen_keys.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# Each case starts the viewer afresh with -f, fills the whole sheet with one burst (Space: one
# generation per tile, 63 + 120 = 183 generations), sends its keys and compares the screen with the
# screen that one single key gives in a case of its own.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"
e2e_require_tools xdotool xwininfo import convert od cmp awk
SCREEN_W=1920
SCREEN_H=1080
e2e_start_xvfb "${SCREEN_W}x${SCREEN_H}"

START_TIMEOUT=90
STEP_TIMEOUT=30
# A tool's result counts once the screen has stayed the same this long: a second tool run that
# should not happen would follow the first within milliseconds.
STEADY_MS=1000
# The pointer goes to a black pixel in the first tile column (the tiles start at
# x = 1920 mod 127 / 2 = 7), next to the margin: its region joins the black of the margin ring and
# of the dead cells along the tiles' edges, so a fill there spreads over a large part of the screen
# and takes a while. Only the tiles are written back, so the pixel has to lie in one.
PX=7
PY=""
START_COLOR=000000  # the colour under the pointer before the keys
grab_screen() {  # file
    e2e_grab 0 0 "$SCREEN_W" "$SCREEN_H" "$1"
}
pixel_at() {  # raw RGB screen file, x, y
    e2e_rgb_at "$1" "$SCREEN_W" "$2" "$3"
}
# The first x from..to-1 on row y of a raw RGB screen file whose pixel is white.
first_white() {  # raw RGB screen file, y, from, to
    od -An -v -tx1 -w3 -j $(( $2 * SCREEN_W * 3 )) -N $(( SCREEN_W * 3 )) "$1" | tr -d ' ' |
        awk -v from="$3" -v to="$4" '!found && NR - 1 >= from && NR - 1 < to && $1 == "ffffff" { print NR - 1; found = 1 }
                                     END { exit !found }'
}
covers_screen() {  # window id
    e2e_geometry "$1" && [ "$E2E_X $E2E_Y $E2E_W $E2E_H" = "0 0 $SCREEN_W $SCREEN_H" ]
}
pointer_to() {  # screen x, y
    xdotool mousemove "$1" "$2" 2>>"$E2E_DIR/xdotool.txt"
    e2e_wait_for 10 input_pointer_is "$1" "$2" || e2e_fail "the pointer did not reach ($1, $2) within 10 s"
}

# Polls until the screen differs from the file unchanged and has then stayed the same for
# STEADY_MS; leaves it in the file screen. 1 on timeout.
wait_screen_settled() {  # file unchanged, file screen, timeout
    local deadline=$(( $(date +%s%N) + $3 * 1000000000 )) since="" now
    : >"$2"
    while :; do
        now=$(date +%s%N)
        [ "$now" -lt "$deadline" ] || return 1
        if grab_screen "$E2E_DIR/poll.rgb" && ! cmp -s "$E2E_DIR/poll.rgb" "$1"; then
            if cmp -s "$E2E_DIR/poll.rgb" "$2"; then
                [ -n "$since" ] || since=$now
                [ $(( now - since )) -ge $(( STEADY_MS * 1000000 )) ] && return 0
            else
                cp "$E2E_DIR/poll.rgb" "$2"
                since=$now
            fi
        fi
        sleep 0.1
    done
}

# The first y from 540 down whose pixel at x on a raw RGB screen file is black.
first_black_below() {  # raw RGB screen file, x
    local y
    for (( y = 540; y < SCREEN_H - 32; y++ )); do
        [ "$(pixel_at "$1" "$2" "$y")" = 000000 ] && { echo "$y"; return 0; }
    done
    return 1
}

# Starts the viewer with -f on the tiled sheet, fills every tile, and puts the pointer at (PX, PY).
# Sets window and viewer_pid; the screen before any tool key is in $E2E_DIR/<label>-before.rgb.
start_sheet() {  # label
    e2e_start "viewer-$1" "$viewer" -f
    viewer_pid=$E2E_PID
    e2e_find_window 63 "$START_TIMEOUT"
    window=$E2E_WINDOW
    e2e_wait_for "$STEP_TIMEOUT" covers_screen "$window" ||
        e2e_fail "$1: the -f window does not cover the screen: ${E2E_W}x${E2E_H}+${E2E_X}+${E2E_Y}"
    e2e_key "$window" space
    e2e_wait_for "$STEP_TIMEOUT" e2e_title_is "$window" 183 ||
        e2e_fail "$1: Space did not fill the 120 tiles of the sheet (title \"$(e2e_window_title "$window")\", expected 183)"
    # Nothing draws now until a key: the sheet is complete once two looks agree.
    e2e_wait_for "$STEP_TIMEOUT" sheet_steady "$E2E_DIR/$1-before.rgb" ||
        e2e_fail "$1: the screen did not settle after the burst"
    if [ -z "$PY" ]; then
        PY=$(first_black_below "$E2E_DIR/$1-before.rgb" "$PX") || e2e_fail "no black pixel at x = $PX below y = 540"
    fi
    [ "$(pixel_at "$E2E_DIR/$1-before.rgb" "$PX" "$PY")" = "$START_COLOR" ] ||
        e2e_fail "$1: the pixel at ($PX, $PY) is not $START_COLOR before the tool key: the sheet is not the same"
    pointer_to "$PX" "$PY"
}
sheet_steady() {  # file
    grab_screen "$E2E_DIR/look.rgb" && grab_screen "$1" && cmp -s "$E2E_DIR/look.rgb" "$1"
}

quit_viewer() {  # label
    e2e_key "$window" q
    e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "$1: q"
    [ "$E2E_EXIT" -eq 0 ] || e2e_fail "$1: the viewer exited with code $E2E_EXIT after q, expected 0"
}

# Runs the xdotool commands given on the sheet of a fresh viewer and leaves the settled screen in
# $E2E_DIR/<label>.rgb.
tool_case() {  # label, xdotool command words...
    local label=$1
    shift
    start_sheet "$label"
    e2e_wait_for 10 e2e_focused "$window" || e2e_fail "$label: the viewer does not have the keyboard focus"
    xdotool "$@" 2>>"$E2E_DIR/xdotool.txt"
    wait_screen_settled "$E2E_DIR/$label-before.rgb" "$E2E_DIR/$label.rgb" "$STEP_TIMEOUT" ||
        e2e_fail "$label: the screen did not change and then settle within $STEP_TIMEOUT s after: xdotool $*"
}

same_screen() {  # label, reference label, what
    cmp -s "$E2E_DIR/$1.rgb" "$E2E_DIR/$2.rgb" && return 0
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$E2E_DIR/$1.rgb" "$E2E_DIR/$1.png" 2>/dev/null
    convert -size "${SCREEN_W}x${SCREEN_H}" -depth 8 "rgb:$E2E_DIR/$2.rgb" "$E2E_DIR/$2.png" 2>/dev/null
    e2e_fail "$3: the screen differs from one single key's in $(input_pixels_differing "$E2E_DIR/$1.rgb" "$E2E_DIR/$2.rgb") pixels (see $1.png, $2.png); the pixel under the pointer is $(pixel_at "$E2E_DIR/$1.rgb" "$PX" "$PY"), one key gives $(pixel_at "$E2E_DIR/$2.rgb" "$PX" "$PY")"
}

# ---- start-up with Shift held: stretched ----
# xdotool holds Shift for as long as the viewer it starts runs: the X server lets go of a key that
# XTEST pressed once that client disconnects.
stretched_shown() {
    grab_screen "$E2E_DIR/shift.rgb" || return 1
    local y x
    # The square is 1080 x 1080 at (420, 0): the bands left and right of it stay black.
    for y in 0 540 1079; do
        for x in 0 419 1500 1919; do
            [ "$(pixel_at "$E2E_DIR/shift.rgb" "$x" "$y")" = 000000 ] || return 1
        done
    done
    # The picture lies in the square: some of its live cells are white there.
    first_white "$E2E_DIR/shift.rgb" 540 420 1500 >/dev/null
}
xdotool keydown shift exec --sync "$viewer" -f >"$E2E_DIR/viewer-shift.out.log" 2>"$E2E_DIR/viewer-shift.err.log" \
    </dev/null &
holder_pid=$!
E2E_PIDS+=("$holder_pid")
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_wait_for "$STEP_TIMEOUT" stretched_shown ||
    e2e_fail "-f with Shift held at start-up: the screen is not the stretched square at (420, 0)"
xdotool keyup shift 2>>"$E2E_DIR/xdotool.txt"
e2e_key "$window" q
e2e_wait_exit "$holder_pid" "$STEP_TIMEOUT" "Shift start-up case: q"
e2e_pass "-f with Shift held while the viewer starts, no window manager: stretched fullscreen"

# ---- the references: one F, one G ----
tool_case one-f key f
e2e_pass "F at ($PX, $PY) on the full sheet fills: the pixel under the pointer is now $(pixel_at "$E2E_DIR/one-f.rgb" "$PX" "$PY")"
# The second F pressed after the first has finished is not a queued repeat: it fills again, so the
# cases below would see a second fill.
cp "$E2E_DIR/one-f.rgb" "$E2E_DIR/one-f-kept.rgb"
xdotool key f 2>>"$E2E_DIR/xdotool.txt"
wait_screen_settled "$E2E_DIR/one-f-kept.rgb" "$E2E_DIR/f-later.rgb" "$STEP_TIMEOUT" ||
    e2e_fail "F pressed again after the first fill had finished changed nothing"
e2e_pass "F pressed again after the first fill had finished fills again"
quit_viewer one-f

tool_case one-g key g
e2e_pass "G at ($PX, $PY) replaces the black of the sheet"
quit_viewer one-g

# ---- queued tool keys: the second key waits while the first runs, and is dropped ----
tool_case f-f key --delay 5 f f
same_screen f-f one-f "F F pressed 5 ms apart"
e2e_pass "F F pressed 5 ms apart run one fill"
quit_viewer f-f

tool_case g-f key --delay 5 g f
same_screen g-f one-g "G F pressed 5 ms apart"
e2e_pass "G F pressed 5 ms apart run the colour replace only"
quit_viewer g-f

# ---- a key acts where the pointer was when it went down ----
# Three P presses (each grows the black by one pixel) keep the viewer busy; F, pressed 5 ms after
# the last of them, waits in the queue meanwhile, and the pointer moves away while it waits. F
# starts on a live cell whose white stays white through the three steps, and the pointer goes to a
# black pixel in another tile: a fill taken from there would fill another region.
# The first x (from 200 on) of row y whose pixel and every pixel within 3 steps (4-neighbour
# distance) are white, in a raw RGB screen file; 1 when the row has none.
white_core_at() {  # raw RGB screen file, y
    od -An -v -tx1 -w3 -j $(( ($2 - 3) * SCREEN_W * 3 )) -N $(( 7 * SCREEN_W * 3 )) "$1" | tr -d ' ' |
        awk -v W="$SCREEN_W" '{ white[NR - 1] = ($1 == "ffffff") }
            END {
                for (x = 200; x < W - 200; x++) {
                    ok = 1
                    for (dy = -3; dy <= 3 && ok; dy++)
                        for (dx = -3; dx <= 3 && ok; dx++)
                            if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= 3 && !white[(3 + dy) * W + x + dx]) ok = 0
                    if (ok) { print x; exit 0 }
                }
                exit 1
            }'
}
find_white_core() {  # raw RGB screen file; sets CORE_X, CORE_Y
    local y
    for (( y = 100; y < SCREEN_H - 100; y += 37 )); do
        CORE_X=$(white_core_at "$1" "$y") && { CORE_Y=$y; return 0; }
    done
    return 1
}
find_white_core "$E2E_DIR/one-f-before.rgb" || e2e_fail "no white pixel with 3 white steps around it on the sheet"
PX=$CORE_X PY=$CORE_Y START_COLOR=ffffff
tool_case p-f key --delay 5 p p p f
e2e_pass "P P P F: the black grown by three pixels, then a fill of the white at ($PX, $PY)"
quit_viewer p-f
away_x=$(( PX < SCREEN_W / 2 ? PX + 500 : PX - 500 ))
away_y=$(first_black_below "$E2E_DIR/p-f-before.rgb" "$away_x") || e2e_fail "no black pixel at x = $away_x"
tool_case p-f-move key --delay 5 p p p f mousemove "$away_x" "$away_y"
same_screen p-f-move p-f "P P P F, then at once a move of the pointer to ($away_x, $away_y)"
e2e_pass "a tool key followed at once by a pointer move acts where the key was pressed"
quit_viewer p-f-move
