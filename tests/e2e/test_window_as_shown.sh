#!/usr/bin/env bash
# End-to-end test of W with the save dialog's "Window as shown (*.png)" filter under Xvfb: after a
# gradient fill with the rule bar shown, the file holds the client area exactly as a screenshot of
# it shows, as an RGB PNG; the picture filters go on writing the cells. A name typed without
# extension takes the chosen filter's form and extension ("PNG images", "Golly patterns"; none for
# "Bitmaps").
#
# usage: test_window_as_shown.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"
e2e_require_tools xdotool xwininfo xdpyinfo import convert identify od cmp
e2e_start_xvfb
out=$E2E_DIR/out
mkdir -p "$out"

N=127
BAR=16
START_TIMEOUT=90
STEP_TIMEOUT=20
SAVE_TITLE="Export BMP"
PX=89                   # a dead pixel of generation 63 whose region the fill colours
PY=9

"$render" -g 63 -o "$E2E_DIR/expected.png" >/dev/null 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -g 63 failed"
e2e_image_rgb "$E2E_DIR/expected.png" "$E2E_DIR/expected.rgb" || e2e_fail "convert cannot read expected.png"
"$render" -g 63 -o "$E2E_DIR/expected.rle" >/dev/null 2>>"$E2E_DIR/render.err.log" || e2e_fail "vexilant-render -o .rle failed"
"$render" -g 63 -o "$E2E_DIR/expected.bmp" >/dev/null 2>>"$E2E_DIR/render.err.log" || e2e_fail "vexilant-render -o .bmp failed"

grab_client() { e2e_geometry "$window" && e2e_grab "$E2E_X" "$E2E_Y" "$N" $(( N + BAR )) "$1"; }
bar_drawn() {
    grab_client "$E2E_DIR/before.rgb" && [ "$(e2e_rgb_at "$E2E_DIR/before.rgb" "$N" 0 "$N")" = 808080 ]
}
filled() {  # the pointer's pixel has left the dead colour, and two screenshots agree
    grab_client "$E2E_DIR/shot.rgb" && [ "$(e2e_rgb_at "$E2E_DIR/shot.rgb" "$N" "$PX" "$PY")" != 000000 ] &&
        grab_client "$E2E_DIR/shot2.rgb" && cmp -s "$E2E_DIR/shot.rgb" "$E2E_DIR/shot2.rgb"
}

# W, then in the dialog the file type whose description starts with letter, the path, Return.
save_with_filter() {  # letter of the filter's description, path
    input_open_save_dialog "$window" "$SAVE_TITLE" "$STEP_TIMEOUT"
    input_choose_file_type "$INPUT_DIALOG" "$1"
    input_choose_path "$INPUT_DIALOG" "$2"
    input_wait_closed "$INPUT_DIALOG" "$STEP_TIMEOUT" "the save dialog after Return"
    input_focus "$window"
}

# ---- generation 63, the rule bar, a gradient fill from the pointer and its mirror images ----
e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_key "$window" r
e2e_wait_for "$STEP_TIMEOUT" e2e_size_is "$window" "$N" $(( N + BAR )) ||
    e2e_fail "after R the client area is ${E2E_W}x${E2E_H}, expected ${N}x$(( N + BAR ))"
e2e_wait_for "$STEP_TIMEOUT" bar_drawn || e2e_fail "the rule bar was not drawn after R"
input_pointer_to "$window" "$PX" "$PY"
e2e_key "$window" shift+f
e2e_wait_for "$STEP_TIMEOUT" filled || e2e_fail "Shift+F did not fill the pointer's region"
colours=$(od -An -v -tx1 -w3 "$E2E_DIR/shot.rgb" | sort -u | wc -l)
[ "$colours" -gt 3 ] || e2e_fail "the client area has only $colours colours; the fill did not happen"
e2e_pass "a gradient fill with the rule bar shown: $colours colours on the client area"

# ---- W, "Window as shown": the screenshot's pixels, as an RGB PNG ----
save_with_filter W "$out/shown.png"
e2e_wait_for "$STEP_TIMEOUT" test -s "$out/shown.png" || e2e_fail "no file $out/shown.png (folder: $(ls -A "$out"))"
input_is_png "$out/shown.png" || e2e_fail "shown.png is not a PNG file"
[ "$(identify -format '%wx%h' "$out/shown.png")" = "${N}x$(( N + BAR ))" ] ||
    e2e_fail "shown.png is $(identify -format '%wx%h' "$out/shown.png"), not the client area ${N}x$(( N + BAR ))"
input_is_rgb_png "$out/shown.png" || e2e_fail "shown.png is not an RGB PNG (colour type 2)"
input_pixels_are "$out/shown.png" "$E2E_DIR/shot.rgb" || {
    e2e_image_rgb "$out/shown.png" "$E2E_DIR/decoded.rgb"
    e2e_fail "shown.png: $(input_pixels_differing "$E2E_DIR/decoded.rgb" "$E2E_DIR/shot.rgb") pixels differ from the screenshot"
}
e2e_pass "\"Window as shown\" writes the ${N}x$(( N + BAR )) client area as an RGB PNG equal to its screenshot"

# ---- the PNG filter still writes the cells, not the fill ----
save_with_filter P "$out/cells.png"
e2e_wait_for "$STEP_TIMEOUT" input_pixels_are "$out/cells.png" "$E2E_DIR/expected.rgb" ||
    e2e_fail "after the fill, the PNG filter did not write the cells of generation 63"
e2e_pass "\"PNG images\" goes on writing the cells of generation 63, whatever the screen shows"

# ---- a name typed without extension: the chosen pair's form and extension, none for Bitmaps ----
save_with_filter P "$out/typed"
e2e_wait_for "$STEP_TIMEOUT" test -s "$out/typed.png" || e2e_fail "\"PNG images\" and the name typed wrote no typed.png (folder: $(ls -A "$out"))"
input_is_png "$out/typed.png" || e2e_fail "typed.png is not a PNG file"
input_pixels_are "$out/typed.png" "$E2E_DIR/expected.rgb" || e2e_fail "typed.png does not hold the cells of generation 63"
save_with_filter G "$out/cells"
e2e_wait_for "$STEP_TIMEOUT" test -s "$out/cells.rle" || e2e_fail "\"Golly patterns\" and the name cells wrote no cells.rle (folder: $(ls -A "$out"))"
cmp -s "$out/cells.rle" "$E2E_DIR/expected.rle" || e2e_fail "cells.rle is not the renderer's pattern of generation 63"
save_with_filter B "$out/plain"
e2e_wait_for "$STEP_TIMEOUT" test -s "$out/plain" || e2e_fail "\"Bitmaps\" and the name plain wrote no file plain (folder: $(ls -A "$out"))"
cmp -s "$out/plain" "$E2E_DIR/expected.bmp" || e2e_fail "the file plain is not the BMP of generation 63"
[ ! -e "$out/typed" ] && [ ! -e "$out/cells" ] && [ ! -e "$out/plain.bmp" ] ||
    e2e_fail "a file under the name as typed, or plain.bmp, was written: $(ls -A "$out")"
e2e_pass "a name typed without extension: \"PNG images\" writes typed.png, \"Golly patterns\" cells.rle, \"Bitmaps\" the BMP plain"

e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT, expected 0"
[ -z "$(ls -A "$work")" ] || e2e_fail "the viewer wrote into its working folder: $(ls -A "$work")"
e2e_pass "Esc ends the viewer with exit code 0"
