#!/usr/bin/env bash
# End-to-end test of the viewer under a real window manager (openbox on a private Xvfb): the frame,
# maximizing into tiled fullscreen (caption double click, the maximize button's full, vertical and
# horizontal maximize), Esc, F11 F11, refused drags of the frame's corners and edges, a click far
# below the rule bar, a move by the user that later drags keep, Esc to quit.
#
# usage: test_window_manager.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# Window mode must come back from every excursion (drag, fullscreen) with the same client size and
# exactly the same place, frame included; the fullscreen screen is compared pixel for pixel with
# what vexilant-render writes for the same generation.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"
e2e_require_tools openbox xprop xdotool xwininfo xdpyinfo import convert od cmp
e2e_start_xvfb

N=127
# The sanitized build starts and draws several times slower than the plain one.
START_TIMEOUT=90
STEP_TIMEOUT=20
# A resize the window did not ask for is undone on a timer, and the window manager may configure
# the window once more when a drag or a state change ends: a geometry counts only once it has
# stayed the same this long.
STEADY_MS=1000

# ---- openbox with a configuration of its own: only the bindings the test uses ----
cat >"$E2E_DIR/openbox-rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <!-- The caption's label, then the maximize button at its right end. -->
  <theme><titleLayout>LM</titleLayout></theme>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <dragThreshold>8</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Top Bottom Left Right TLCorner TRCorner BLCorner BRCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <!-- openbox's own bindings of the button: full, vertical only, horizontal only. -->
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
      <mousebind button="Middle" action="Click"><action name="ToggleMaximize"><direction>vertical</direction></action></mousebind>
      <mousebind button="Right" action="Click"><action name="ToggleMaximize"><direction>horizontal</direction></action></mousebind>
      <mousebind button="S-Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="S-Middle" action="Click"><action name="ToggleMaximize"><direction>vertical</direction></action></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
EOF
e2e_start openbox openbox --sm-disable --config-file "$E2E_DIR/openbox-rc.xml"
openbox_pid=$E2E_PID

# The window manager is up once the root names its check window and that window names openbox.
wm_is_openbox() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # *//p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
e2e_wait_for 30 wm_is_openbox || e2e_fail "openbox did not take over the display within 30 s"
e2e_pass "openbox manages $DISPLAY (pid $openbox_pid)"

read -r SCREEN_W SCREEN_H < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
[ -n "${SCREEN_W:-}" ] || e2e_fail "xdpyinfo did not report the screen size"

# ---- what the window and the screen should show ----
"$render" -g 63 -o "$E2E_DIR/expected-63.bmp" >/dev/null 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -g 63 failed"
e2e_image_rgb "$E2E_DIR/expected-63.bmp" "$E2E_DIR/expected-63.rgb" ||
    e2e_fail "convert could not read expected-63.bmp"
# Tiled fullscreen right after entering: the block of whole tiles centred on the screen, the picture
# in tile 0 at its top-left, every other pixel black (the entering paint clears the screen).
TILE_X=$(( SCREEN_W % N / 2 ))
TILE_Y=$(( SCREEN_H % N / 2 ))
convert -size "${SCREEN_W}x${SCREEN_H}" xc:black "$E2E_DIR/expected-63.bmp" -geometry "+$TILE_X+$TILE_Y" \
    -composite -depth 8 "rgb:$E2E_DIR/expected-fullscreen.rgb" ||
    e2e_fail "convert could not compose the expected fullscreen picture"

# ---- geometry as the window manager has it ----
# The frame: the ancestor of the client that is a child of the root window.
frame_of() {  # client window id
    local id=$1 parent
    while :; do
        parent=$(xwininfo -tree -id "$id" 2>/dev/null | sed -n 's/^ *Parent window id: *\(0x[0-9a-f]*\).*/\1/p')
        [ -n "$parent" ] || return 1
        [ "$parent" = "$ROOT" ] && { echo "$id"; return 0; }
        id=$parent
    done
}
ROOT=$(xwininfo -root | sed -n 's/^xwininfo: Window id: *\(0x[0-9a-f]*\).*/\1/p')

# Sets GEO to "client WxH+X+Y frame WxH+X+Y extents L,R,T,B state S" for the window, and
# CLIENT_X, CLIENT_Y to the client area's top-left on the screen.
read_geometry() {  # client window id
    local frame extents state cx cy cw ch
    e2e_geometry "$1" || return 1
    cx=$E2E_X cy=$E2E_Y cw=$E2E_W ch=$E2E_H
    frame=$(frame_of "$1") || return 1
    e2e_geometry "$frame" || return 1
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    GEO="client ${cw}x${ch}+${cx}+${cy} frame ${E2E_W}x${E2E_H}+${E2E_X}+${E2E_Y} extents ${extents:-none} state ${state:-none}"
    CLIENT_X=$cx CLIENT_Y=$cy
}

geometry_is() {  # client window id, expected GEO
    read_geometry "$1" && [ "$GEO" = "$2" ]
}

# Whether the window covers the whole screen with no frame left around it.
covers_screen() {  # client window id
    read_geometry "$1" &&
        [[ "$GEO" == "client ${SCREEN_W}x${SCREEN_H}+0+0 frame ${SCREEN_W}x${SCREEN_H}+0+0 extents 0,0,0,0 "* ]]
}

# Polls command until it has held without a break for STEADY_MS; 1 when timeout seconds pass first.
wait_steady() {  # timeout, command...
    local timeout=$1 now since=""
    shift
    local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
    while :; do
        now=$(date +%s%N)
        if "$@" 2>/dev/null; then
            [ -n "$since" ] || since=$now
            [ $(( now - since )) -ge $(( STEADY_MS * 1000000 )) ] && return 0
        else
            since=""
        fi
        [ "$now" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# How far the window has moved from the window-mode reference, for failure messages.
drift() {
    echo "client moved by ($(( CLIENT_X - REF_CLIENT_X )), $(( CLIENT_Y - REF_CLIENT_Y )))"
}

picture_is() {  # screen x, y, width, height, expected raw RGB file
    e2e_grab "$1" "$2" "$3" "$4" "$E2E_DIR/shot.rgb" && cmp -s "$E2E_DIR/shot.rgb" "$5"
}
# Keeps the last screenshot and the expectation as PNG and fails with the count of differing pixels.
fail_picture() {  # width, height, expected raw RGB file, label, what
    convert -size "${1}x${2}" -depth 8 "rgb:$E2E_DIR/shot.rgb" "$E2E_DIR/$4-screen.png" 2>/dev/null
    convert -size "${1}x${2}" -depth 8 "rgb:$3" "$E2E_DIR/$4-expected.png" 2>/dev/null
    e2e_fail "$5 ($(input_pixels_differing "$E2E_DIR/shot.rgb" "$3") of $(( $1 * $2 )) pixels differ; see $4-screen.png and $4-expected.png)"
}

# Window mode exactly as at start-up, showing generation 63.
check_window_mode() {  # label, description of what was done
    wait_steady "$STEP_TIMEOUT" geometry_is "$window" "$REF_GEO" ||
        e2e_fail "$2: the window did not come back as it was; now: $GEO; before: $REF_GEO; $(drift)"
    e2e_wait_for 10 picture_is "$REF_CLIENT_X" "$REF_CLIENT_Y" "$N" "$N" "$E2E_DIR/expected-63.rgb" ||
        fail_picture "$N" "$N" "$E2E_DIR/expected-63.rgb" "$1" "$2: the client area does not show generation 63"
    e2e_pass "$2: back to window mode, $REF_GEO, showing generation 63"
}

# Tiled fullscreen over the whole screen, without a frame, showing generation 63 in tile 0.
fullscreen_shown() {
    covers_screen "$window" &&
        picture_is 0 0 "$SCREEN_W" "$SCREEN_H" "$E2E_DIR/expected-fullscreen.rgb"
}
check_fullscreen() {  # label, description of what was done
    e2e_wait_for "$STEP_TIMEOUT" covers_screen "$window" ||
        e2e_fail "$2: the window does not cover the ${SCREEN_W}x${SCREEN_H} screen without a frame: $GEO"
    wait_steady "$STEP_TIMEOUT" fullscreen_shown || {
        covers_screen "$window" ||
            e2e_fail "$2: the window covered the screen, then left it: $GEO"
        fail_picture "$SCREEN_W" "$SCREEN_H" "$E2E_DIR/expected-fullscreen.rgb" "$1" \
            "$2: the window covers the screen ($GEO), which is not black with generation 63 in tile 0 at ($TILE_X, $TILE_Y)"
    }
    e2e_pass "$2: fullscreen without a frame ($GEO), generation 63 in tile 0 at ($TILE_X, $TILE_Y), the rest black"
}

# ---- start-up: a framed window with a 127 x 127 client area, its frame at (100, 100) ----
e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_pass "a window titled \"63\" appeared (id $window)"

framed_at_start() {
    read_geometry "$window" || return 1
    local extents
    extents=$(sed -n 's/.* extents \([0-9,]*\) .*/\1/p' <<<"$GEO")
    IFS=, read -r EXT_L EXT_R EXT_T EXT_B <<<"$extents"
    [ -n "${EXT_B:-}" ] && [ "$EXT_T" -gt 0 ] &&
        [ "$GEO" = "client ${N}x${N}+$(( 100 + EXT_L ))+$(( 100 + EXT_T )) frame $(( N + EXT_L + EXT_R ))x$(( N + EXT_T + EXT_B ))+100+100 extents $extents state none" ]
}
wait_steady 10 framed_at_start ||
    e2e_fail "expected a ${N}x${N} client area in a frame with a caption whose top-left is at (100, 100); got $GEO"
REF_GEO=$GEO
REF_CLIENT_X=$CLIENT_X REF_CLIENT_Y=$CLIENT_Y
e2e_pass "framed: $GEO"
e2e_wait_for 10 picture_is "$REF_CLIENT_X" "$REF_CLIENT_Y" "$N" "$N" "$E2E_DIR/expected-63.rgb" ||
    fail_picture "$N" "$N" "$E2E_DIR/expected-63.rgb" start "the client area does not show generation 63"
e2e_pass "the client area shows generation 63 exactly as vexilant-render draws it"

# ---- maximizing through the window manager (double click on the caption) enters fullscreen ----
pointer_to() {  # screen x, y
    xdotool mousemove "$1" "$2" 2>>"$E2E_DIR/xdotool.txt"
    e2e_wait_for 10 input_pointer_is "$1" "$2" || e2e_fail "the pointer did not reach ($1, $2) within 10 s"
}
# In the caption's label: left of the buttons, right of the icon.
pointer_to $(( 100 + (N + EXT_L + EXT_R) * 2 / 5 )) $(( 100 + EXT_T / 2 ))
xdotool click --repeat 2 --delay 100 1 2>>"$E2E_DIR/xdotool.txt"
check_fullscreen maximize "double click on the caption"

e2e_key "$window" Escape
check_window_mode after-maximize-esc "Esc in fullscreen"

# ---- F11 twice: there and back again ----
e2e_key "$window" F11
check_fullscreen f11 "F11"
e2e_key "$window" F11
check_window_mode after-f11-f11 "F11 again"

# ---- drags of the frame's edges and corners are refused: the client goes back to 127 x 127 ----
# With fixed-size hints (minimum = maximum = the client size) the window manager refuses the drag
# itself and nothing changes on screen; without them it resizes the window during the drag, which
# the viewer has to undo, and a drag of the top or left side moves the frame too, which has to go
# back where it was. Either way the drag must reach the window manager, or this proves nothing.
size_fixed_by_hints() {
    local hints
    hints=$(xprop -id "$window" WM_NORMAL_HINTS 2>/dev/null)
    grep -q "minimum size: $N by $N" <<<"$hints" && grep -q "maximum size: $N by $N" <<<"$hints"
}
client_size_changed() {
    e2e_geometry "$window" && [ "$E2E_W x $E2E_H" != "$N x $N" ]
}
client_size_back() {
    e2e_size_is "$window" "$N" "$N"
}
# The frame's top-left and outer size in window mode, from the reference geometry.
frame_box() {
    read -r FRAME_X FRAME_Y FRAME_W FRAME_H < <(sed -n 's/.* frame \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\) .*/\3 \4 \1 \2/p' <<<"$REF_GEO")
}
# quick: the button goes up as soon as the window manager has resized the window; held: it stays
# down until the viewer has put its size back (up to 3 s), as a user pausing in the drag does.
drag_frame() {  # label, grab x, grab y, step x, step y, quick | held
    local x=$2 y=$3 dx=$4 dy=$5
    pointer_to "$x" "$y"
    xdotool mousedown 1 2>>"$E2E_DIR/xdotool.txt"
    pointer_to $(( x + dx / 6 )) $(( y + dy / 6 ))
    pointer_to $(( x + dx )) $(( y + dy ))
    if e2e_wait_for 5 client_size_changed; then
        e2e_log "$1 drag ($6): the window manager resized the client to ${E2E_W}x${E2E_H}"
        [ "$6" = held ] && e2e_wait_for 3 client_size_back
    elif ! size_fixed_by_hints; then
        xdotool mouseup 1 2>>"$E2E_DIR/xdotool.txt"
        e2e_fail "$1 drag ($6): the window manager did not resize the window, and no size hints forbid it: the drag never started"
    fi
    xdotool mouseup 1 2>>"$E2E_DIR/xdotool.txt"
    check_window_mode "drag-$1-$6" "a $6 drag of the frame's $1"
}
frame_box
drag_frame "bottom-right corner" $(( FRAME_X + FRAME_W - 2 )) $(( FRAME_Y + FRAME_H - 2 )) 60 60 quick
drag_frame "bottom-right corner" $(( FRAME_X + FRAME_W - 2 )) $(( FRAME_Y + FRAME_H - 2 )) 60 60 held
drag_frame "top-left corner" "$FRAME_X" "$FRAME_Y" -60 -60 quick
drag_frame "top-left corner" "$FRAME_X" "$FRAME_Y" -60 -60 held
drag_frame "left edge" "$FRAME_X" $(( FRAME_Y + FRAME_H / 2 )) -60 0 held
drag_frame "left edge" "$FRAME_X" $(( FRAME_Y + FRAME_H / 2 )) -60 0 quick

# ---- every maximize of the window manager is fullscreen, and Esc comes back to the same place ----
# openbox's maximize button: the left button maximizes, the middle one vertically only, the right
# one horizontally only.
maximize_button() {  # mouse button
    pointer_to $(( FRAME_X + FRAME_W - EXT_R - EXT_T / 2 )) $(( FRAME_Y + EXT_T / 2 ))
    xdotool click "$1" 2>>"$E2E_DIR/xdotool.txt"
}
for button in 2 3 1; do
    case $button in
        1) what="the maximize button" ;;
        2) what="a middle click on the maximize button (vertical maximize)" ;;
        3) what="a right click on the maximize button (horizontal maximize)" ;;
    esac
    maximize_button "$button"
    check_fullscreen "maximize-button-$button" "$what"
    e2e_key "$window" Escape
    check_window_mode "after-maximize-button-$button" "Esc after $what"
done

# ---- the user moves the window; a drag of an edge afterwards leaves it where the user put it ----
pointer_to $(( FRAME_X + FRAME_W * 2 / 5 )) $(( FRAME_Y + EXT_T / 2 ))
xdotool mousedown 1 2>>"$E2E_DIR/xdotool.txt"
pointer_to $(( FRAME_X + FRAME_W * 2 / 5 + 20 )) $(( FRAME_Y + EXT_T / 2 + 20 ))
pointer_to $(( FRAME_X + FRAME_W * 2 / 5 + 200 )) $(( FRAME_Y + EXT_T / 2 + 150 ))
xdotool mouseup 1 2>>"$E2E_DIR/xdotool.txt"
moved() {
    read_geometry "$window" &&
        [ "$GEO" = "client ${N}x${N}+$(( REF_CLIENT_X + 200 ))+$(( REF_CLIENT_Y + 150 )) frame ${FRAME_W}x${FRAME_H}+$(( FRAME_X + 200 ))+$(( FRAME_Y + 150 )) extents $EXT_L,$EXT_R,$EXT_T,$EXT_B state none" ]
}
wait_steady "$STEP_TIMEOUT" moved || e2e_fail "a drag of the caption by (200, 150) did not move the window there: $GEO"
REF_GEO=$GEO
REF_CLIENT_X=$CLIENT_X REF_CLIENT_Y=$CLIENT_Y
e2e_pass "the user moved the window: $GEO"
frame_box
drag_frame "top-left corner, after a move," "$FRAME_X" "$FRAME_Y" -60 -60 held
drag_frame "left edge, after a move," "$FRAME_X" $(( FRAME_Y + FRAME_H / 2 )) -60 0 quick
maximize_button 2
check_fullscreen maximize-after-move "a vertical maximize after the move"
e2e_key "$window" Escape
check_window_mode after-move-esc "Esc after the vertical maximize, after the move"

# ---- the maximize with Shift held is the stretched fullscreen ----
# xdotool holds Shift from before the click until the test has seen the screen (the file release);
# the X server would let go of the key as soon as the xdotool that pressed it ends.
stretched_shown() {
    local side=$(( SCREEN_W < SCREEN_H ? SCREEN_W : SCREEN_H ))
    local left=$(( (SCREEN_W - side) / 2 ))
    covers_screen "$window" && e2e_grab 0 0 "$SCREEN_W" "$SCREEN_H" "$E2E_DIR/shot.rgb" || return 1
    local x y
    for y in 0 $(( SCREEN_H / 2 )) $(( SCREEN_H - 1 )); do
        for x in 0 $(( left - 1 )) $(( left + side )) $(( SCREEN_W - 1 )); do
            [ "$(e2e_rgb_at "$E2E_DIR/shot.rgb" "$SCREEN_W" "$x" "$y")" = 000000 ] || return 1
        done
    done
    # The picture fills the square: on its middle row some live cell is white. The row is read
    # whole before it is searched: grep -q at the end of a pipe would stop at the first white cell,
    # od would die of SIGPIPE on its next write, and pipefail would turn the match into a failure.
    local row
    row=$(od -An -v -tx1 -w3 -j $(( (SCREEN_H / 2 * SCREEN_W + left) * 3 )) -N $(( side * 3 )) "$E2E_DIR/shot.rgb") ||
        return 1
    [[ "$row" == *'ff ff ff'* ]]
}
pointer_to $(( FRAME_X + FRAME_W - EXT_R - EXT_T / 2 )) $(( FRAME_Y + EXT_T / 2 ))
rm -f "$E2E_DIR/release"
xdotool keydown shift click 2 exec --sync bash -c 'until [ -e "$0" ]; do sleep 0.05; done' "$E2E_DIR/release" \
    keyup shift 2>>"$E2E_DIR/xdotool.txt" &
shift_holder=$!
E2E_PIDS+=("$shift_holder")
e2e_wait_for "$STEP_TIMEOUT" stretched_shown || {
    touch "$E2E_DIR/release"
    e2e_fail "Shift+middle click on the maximize button: not the stretched square over the screen ($GEO)"
}
touch "$E2E_DIR/release"
e2e_wait_gone "$shift_holder" 10 || e2e_fail "the xdotool holding Shift did not end"
xdotool keyup shift 2>>"$E2E_DIR/xdotool.txt"
e2e_pass "a vertical maximize with Shift held: the stretched fullscreen"
e2e_key "$window" Escape
check_window_mode after-shift-maximize "Esc after the maximize with Shift held"

# ---- a click far below the rule bar in a window the window manager made changes no rule entry ----
# With the bar shown (R) the vertical maximize gives the fullscreen sheet with the bar at its
# top-left; a click 460 pixels below it starts a run, a right click then ends it after one sheet of
# generations, and the bar is drawn again over tile 0 with every entry as it was.
e2e_key "$window" r
with_bar() {
    read_geometry "$window" && [[ "$GEO" == "client ${N}x$(( N + 16 ))+${REF_CLIENT_X}+${REF_CLIENT_Y} "* ]]
}
wait_steady "$STEP_TIMEOUT" with_bar || e2e_fail "R did not grow the client to ${N}x$(( N + 16 )) in place: $GEO"
bar_shown() {  # screen x, y, file for the strip
    e2e_grab "$1" "$2" "$N" 16 "$3" && [ "$(e2e_rgb_at "$3" "$N" 0 0)" = 808080 ]
}
e2e_wait_for 10 bar_shown "$REF_CLIENT_X" $(( REF_CLIENT_Y + N )) "$E2E_DIR/bar.rgb" ||
    e2e_fail "R: no grey rule bar below the picture"
e2e_pass "R shows the rule bar: client ${N}x$(( N + 16 )) in place"
maximize_button 2
e2e_wait_for "$STEP_TIMEOUT" covers_screen "$window" ||
    e2e_fail "vertical maximize with the rule bar shown: no fullscreen ($GEO)"
bar_same() {
    e2e_grab 0 0 "$N" 16 "$E2E_DIR/bar-now.rgb" && cmp -s "$E2E_DIR/bar-now.rgb" "$E2E_DIR/bar.rgb"
}
e2e_wait_for 10 bar_same || e2e_fail "fullscreen with the rule bar shown: the bar at the top-left is not the bar of window mode"
pointer_to 60 476
xdotool click 1 2>>"$E2E_DIR/xdotool.txt"
e2e_wait_for "$STEP_TIMEOUT" e2e_title_is "$window" Stepping ||
    e2e_fail "a click at (60, 476), far below the rule bar, did not start a run (title \"$(e2e_window_title "$window")\")"
xdotool click 3 2>>"$E2E_DIR/xdotool.txt"
title_is_count() {
    [[ "$(e2e_window_title "$window")" =~ ^[0-9]+$ ]]
}
e2e_wait_for "$STEP_TIMEOUT" title_is_count || e2e_fail "the right click did not end the run"
e2e_wait_for 10 bar_same ||
    e2e_fail "after a click far below the rule bar the bar shows other entries ($(input_pixels_differing "$E2E_DIR/bar-now.rgb" "$E2E_DIR/bar.rgb") pixels differ)"
e2e_pass "a click far below the rule bar started a run and changed no rule entry"
e2e_key "$window" Escape
wait_steady "$STEP_TIMEOUT" with_bar || e2e_fail "Esc with the rule bar shown: not back at ${N}x$(( N + 16 )) in place: $GEO"
e2e_key "$window" r
wait_steady "$STEP_TIMEOUT" geometry_is "$window" "$REF_GEO" ||
    e2e_fail "R again did not bring the window back as it was; now: $GEO; before: $REF_GEO; $(drift)"
e2e_pass "Esc, then R: back to ${N}x${N} in the same place"

# ---- Esc in window mode ends the program with exit code 0 ----
e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT, expected 0"
e2e_pass "Esc in window mode ends the viewer with exit code 0"
