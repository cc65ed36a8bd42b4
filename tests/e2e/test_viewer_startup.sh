#!/usr/bin/env bash
# End-to-end test of the viewer under Xvfb: start-up growth, window geometry, picture, R, a step, Esc.
#
# usage: test_viewer_startup.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# The picture on screen is compared pixel for pixel with what vexilant-render writes for the same
# generation count, and checked on its own for the eight symmetries of the square.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"
e2e_require_tools xdotool xwininfo xdpyinfo import convert od cmp
e2e_start_xvfb

N=127
# The sanitized build starts and draws several times slower than the plain one.
START_TIMEOUT=90
STEP_TIMEOUT=20

# The expected picture after g generations, as raw RGB in expected-<g>.rgb; also checks that the
# renderer's own centre cell shows in the palette colour its pixel byte selects.
expected_picture() {  # generations
    "$render" -g "$1" -o "$E2E_DIR/expected-$1.bmp" >/dev/null 2>"$E2E_DIR/render.err.log" ||
        e2e_fail "vexilant-render -g $1 failed"
    e2e_image_rgb "$E2E_DIR/expected-$1.bmp" "$E2E_DIR/expected-$1.rgb" ||
        e2e_fail "convert could not read expected-$1.bmp"
}

# The window's client area: 127 x 127 picture, captured from the root window at the window's place.
grab_picture() {  # output file
    e2e_grab 100 100 "$N" "$N" "$1"
}
picture_is() {  # expected raw RGB file
    grab_picture "$E2E_DIR/shot.rgb" && cmp -s "$E2E_DIR/shot.rgb" "$1"
}

# Explains a picture mismatch: how many pixels differ, and keeps both pictures as PNG.
explain_mismatch() {  # expected raw RGB file, label
    grab_picture "$E2E_DIR/shot.rgb" || e2e_fail "$2: could not take a screenshot"
    convert -size "${N}x${N}" -depth 8 "rgb:$E2E_DIR/shot.rgb" "$E2E_DIR/$2-screen.png"
    convert -size "${N}x${N}" -depth 8 "rgb:$1" "$E2E_DIR/$2-expected.png"
    local differ
    differ=$(cmp -l "$E2E_DIR/shot.rgb" "$1" | awk '{print int(($1 - 1) / 3)}' | sort -u | wc -l)
    e2e_fail "$2: the window shows a different picture ($differ of $(( N * N )) pixels differ; see $2-screen.png and $2-expected.png)"
}

expected_picture 63
expected_picture 64
cmp -s "$E2E_DIR/expected-63.rgb" "$E2E_DIR/expected-64.rgb" &&
    e2e_fail "generations 63 and 64 of rule 12359 look the same; the step check would prove nothing"

# ---- start-up: 63 generations grown from the centre cell, then idle with the count as title ----
e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_pass "a window titled \"63\" appeared (id $window)"

e2e_wait_for 10 e2e_size_is "$window" "$N" "$N" ||
    e2e_fail "the client area is ${E2E_W}x${E2E_H}, expected ${N}x${N}"
if [ "$E2E_X" -ne 100 ] || [ "$E2E_Y" -ne 100 ]; then
    e2e_fail "the window is at ($E2E_X, $E2E_Y), expected (100, 100)"
fi
e2e_pass "the client area is ${N}x${N} at (100, 100)"

e2e_wait_for 10 picture_is "$E2E_DIR/expected-63.rgb" ||
    explain_mismatch "$E2E_DIR/expected-63.rgb" generation-63
e2e_pass "the window shows generation 63 exactly as vexilant-render draws it"

# The screenshot by itself: eight symmetries, only the two cell colours, the centre cell's colour.
shot=$E2E_DIR/shot.rgb
for transform in -flop -flip -transpose; do
    convert -size "${N}x${N}" -depth 8 "rgb:$shot" "$transform" -depth 8 "rgb:$E2E_DIR/mirrored.rgb"
    cmp -s "$shot" "$E2E_DIR/mirrored.rgb" || e2e_fail "the picture is not symmetric under $transform"
done
colours=$(od -An -v -tx1 -w3 "$shot" | tr -d ' ' | sort -u | tr '\n' ' ')
[ "$colours" = "000000 ffffff " ] || e2e_fail "the picture holds the colours $colours, expected black and white"
# Pixel byte of the centre cell in the renderer's file: offset 62, rows of 128 bytes, bottom-up.
centre_byte=$(od -An -tu1 -j $(( 62 + 63 * 128 + 63 )) -N1 "$E2E_DIR/expected-63.bmp" | tr -d ' ')
case "$centre_byte" in
    0) centre_colour=000000 ;;
    1) centre_colour=ffffff ;;
    *) e2e_fail "the renderer's centre pixel byte is $centre_byte, not a cell state" ;;
esac
[ "$(e2e_rgb_at "$shot" "$N" 63 63)" = "$centre_colour" ] ||
    e2e_fail "the centre pixel is $(e2e_rgb_at "$shot" "$N" 63 63), the centre cell's colour is $centre_colour"
e2e_pass "the picture has the eight symmetries, two colours, and the centre cell's colour ($centre_colour) in the middle"

# ---- R: the rule bar below the picture, the window 16 pixels taller; R again: back ----
e2e_key "$window" r
e2e_wait_for "$STEP_TIMEOUT" e2e_size_is "$window" "$N" $(( N + 16 )) ||
    e2e_fail "after R the client area is ${E2E_W}x${E2E_H}, expected ${N}x$(( N + 16 ))"
if [ "$E2E_X" -ne 100 ] || [ "$E2E_Y" -ne 100 ]; then
    e2e_fail "after R the window moved to ($E2E_X, $E2E_Y)"
fi
e2e_pass "R shows the rule bar: the client area is ${N}x$(( N + 16 )) at (100, 100)"

# The bar of rule 12359 without mirror mode: the grey frame, buttons 1 2 3 5 9 on (black), the rest
# off (white). The top-left pixel of each button lies inside its margin, off every glyph stroke.
bar_is_right() {
    e2e_grab 100 $(( 100 + N )) "$N" 16 "$E2E_DIR/bar.rgb" || return 1
    [ "$(e2e_rgb_at "$E2E_DIR/bar.rgb" "$N" 0 0)" = 808080 ] || return 1
    local c left want on_buttons=" 1 2 3 5 9 "
    for c in 0 1 2 3 4 5 6 7 8 9 10; do
        left=$(( c * N / 11 + 1 ))
        case "$on_buttons" in *" $c "*) want=000000 ;; *) want=ffffff ;; esac
        [ "$(e2e_rgb_at "$E2E_DIR/bar.rgb" "$N" "$left" 1)" = "$want" ] || return 1
    done
}
e2e_wait_for "$STEP_TIMEOUT" bar_is_right || {
    convert -size "${N}x16" -depth 8 "rgb:$E2E_DIR/bar.rgb" "$E2E_DIR/bar.png" 2>/dev/null
    e2e_fail "the rule bar does not show rule 12359 (see bar.png)"
}
picture_is "$E2E_DIR/expected-63.rgb" || explain_mismatch "$E2E_DIR/expected-63.rgb" with-rule-bar
e2e_pass "the rule bar shows 12359 (grey frame, buttons 1 2 3 5 9 black, others white), the picture unchanged"

e2e_key "$window" r
e2e_wait_for "$STEP_TIMEOUT" e2e_size_is "$window" "$N" "$N" ||
    e2e_fail "after R again the client area is ${E2E_W}x${E2E_H}, expected ${N}x${N}"
e2e_pass "R again hides the rule bar: ${N}x${N}"

# ---- right click: exactly one more generation, then the count ----
xdotool mousemove --window "$window" 60 60 click 3
e2e_wait_for "$STEP_TIMEOUT" e2e_title_is "$window" 64 ||
    e2e_fail "after a right click the title is \"$(e2e_window_title "$window")\", expected \"64\""
e2e_wait_for 10 picture_is "$E2E_DIR/expected-64.rgb" ||
    explain_mismatch "$E2E_DIR/expected-64.rgb" generation-64
e2e_pass "a right click draws generation 64 and the title reads \"64\""

# ---- Esc in window mode ends the program with exit code 0 ----
e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT, expected 0"
e2e_pass "Esc ends the viewer with exit code 0"

leftovers=$(find "$XDG_CONFIG_HOME" "$HOME/.config" -mindepth 1 2>/dev/null)
[ -z "$leftovers" ] || e2e_fail "the viewer left settings behind: $leftovers"
[ -z "$(ls -A "$work")" ] || e2e_fail "the viewer wrote files in its working folder: $(ls -A "$work")"
e2e_pass "nothing was written under the configuration folders or the working folder"
