#!/usr/bin/env bash
# End-to-end test of the viewer's output under Xvfb: W through the real save dialog (BMP, PNG, the
# overwrite question both ways), Ctrl+C on the X clipboard, B through the real colour dialog.
#
# usage: test_export_clipboard.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# Every picture that leaves the viewer is compared with what vexilant-render writes for the same
# generation and colours: the BMP bytes exactly, a PNG by its decoded pixels.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"          # $work: the viewer's working folder, where nothing may be written
e2e_require_tools xdotool xwininfo xdpyinfo xclip import convert od cmp timeout
e2e_start_xvfb
out=$E2E_DIR/out        # the files chosen in the save dialog
mkdir -p "$out"

N=127
START_TIMEOUT=90        # the sanitized build grows the start-up pattern several times slower
STEP_TIMEOUT=20
SAVE_TITLE="Export BMP"
COLOR_TITLE="Select Color"

# ---- what the viewer must give out: generation 63, as the renderer writes it ----
"$render" -g 63 -o "$E2E_DIR/expected.bmp" >/dev/null 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -g 63 -o expected.bmp failed"
"$render" -g 63 -o "$E2E_DIR/expected.png" >/dev/null 2>>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -g 63 -o expected.png failed"
e2e_image_rgb "$E2E_DIR/expected.bmp" "$E2E_DIR/expected.rgb" || e2e_fail "convert cannot read expected.bmp"
e2e_image_rgb "$E2E_DIR/expected.png" "$E2E_DIR/expected-png.rgb" || e2e_fail "convert cannot read expected.png"
[ "$(stat -c %s "$E2E_DIR/expected.bmp")" -eq 16318 ] || e2e_fail "the renderer's BMP is not 16318 bytes"

grab_picture() {  # output file
    e2e_grab "$E2E_X" "$E2E_Y" "$N" "$N" "$1"
}
picture_is() {  # expected raw RGB file
    e2e_geometry "$window" && grab_picture "$E2E_DIR/shot.rgb" && cmp -s "$E2E_DIR/shot.rgb" "$1"
}
explain_picture() {  # expected raw RGB file, label
    e2e_geometry "$window" && grab_picture "$E2E_DIR/shot.rgb" || e2e_fail "$2: no screenshot"
    convert -size "${N}x${N}" -depth 8 "rgb:$E2E_DIR/shot.rgb" "$E2E_DIR/$2-screen.png"
    e2e_fail "$2: $(input_pixels_differing "$E2E_DIR/shot.rgb" "$1") of $(( N * N )) pixels differ (see $2-screen.png)"
}

# W, then the save dialog that it opens; sets dialog.
open_save_dialog() {
    input_open_save_dialog "$window" "$SAVE_TITLE" "$STEP_TIMEOUT"
    dialog=$INPUT_DIALOG
}

# The dialog is gone: nobody else gives the viewer its focus back on a bare X server.
dialog_closed() {  # window id, description
    input_wait_closed "$1" "$STEP_TIMEOUT" "$2"
    input_focus "$window"
}

# ---- start-up ----
e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_wait_for 10 e2e_size_is "$window" "$N" "$N" || e2e_fail "the client area is ${E2E_W}x${E2E_H}, not ${N}x${N}"
e2e_wait_for 10 picture_is "$E2E_DIR/expected.rgb" || explain_picture "$E2E_DIR/expected.rgb" start
e2e_pass "the viewer shows generation 63 (window $window)"

# ---- W, a new BMP file ----
open_save_dialog
input_choose_path "$dialog" "$out/first.bmp"
dialog_closed "$dialog" "the save dialog after Return"
e2e_wait_for "$STEP_TIMEOUT" input_same_file "$out/first.bmp" "$E2E_DIR/expected.bmp" || {
    [ -f "$out/first.bmp" ] || e2e_fail "W: no file $out/first.bmp was written (folder holds: $(ls -A "$out"))"
    e2e_fail "W: first.bmp ($(stat -c %s "$out/first.bmp") bytes) differs from vexilant-render's file"
}
e2e_pass "W writes first.bmp through the save dialog, byte for byte the renderer's 16318 bytes"

# ---- W, a PNG file: chosen by its name ----
open_save_dialog
input_choose_path "$dialog" "$out/second.png"
dialog_closed "$dialog" "the save dialog after Return"
e2e_wait_for "$STEP_TIMEOUT" input_pixels_are "$out/second.png" "$E2E_DIR/expected-png.rgb" ||
    e2e_fail "W: second.png is missing or its pixels differ from the renderer's PNG"
input_is_png "$out/second.png" || e2e_fail "W: second.png is not a PNG file"
e2e_pass "W with a .png name writes a PNG file whose pixels are the renderer's"

# ---- the overwrite question: No keeps the file, Yes replaces it ----
old=$E2E_DIR/old.bmp
"$render" -g 10 -o "$old" >/dev/null 2>>"$E2E_DIR/render.err.log" || e2e_fail "vexilant-render -g 10 failed"
cmp -s "$old" "$E2E_DIR/expected.bmp" && e2e_fail "generations 10 and 63 give the same file; the check would prove nothing"
cp "$old" "$out/existing.bmp"

open_save_dialog
input_choose_path "$dialog" "$out/existing.bmp"
input_answer_question "$dialog" "$SAVE_TITLE" n "$STEP_TIMEOUT"
input_window_visible "$dialog" || e2e_fail "after No the save dialog closed; it should stay open"
input_focus "$dialog"
e2e_key "$dialog" Escape
dialog_closed "$dialog" "the save dialog after Escape"
input_same_file "$out/existing.bmp" "$old" || e2e_fail "after No (and Cancel) existing.bmp was changed"
e2e_pass "choosing an existing file asks first; No, then Cancel, leaves it unchanged"

open_save_dialog
input_choose_path "$dialog" "$out/existing.bmp"
input_answer_question "$dialog" "$SAVE_TITLE" y "$STEP_TIMEOUT"
dialog_closed "$dialog" "the save dialog after Yes"
e2e_wait_for "$STEP_TIMEOUT" input_same_file "$out/existing.bmp" "$E2E_DIR/expected.bmp" ||
    e2e_fail "after Yes existing.bmp does not hold the current picture"
leftover=$(find "$out" -mindepth 1 ! -name first.bmp ! -name second.png ! -name existing.bmp)
[ -z "$leftover" ] || e2e_fail "the save folder holds files nobody chose: $leftover"
e2e_pass "Yes replaces existing.bmp with the current picture, and nothing else lands in the folder"

# ---- Ctrl+C: image/png and image/bmp on the clipboard ----
clipboard_targets() {
    timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null
}
clipboard_offers_images() {
    local targets
    targets=$(clipboard_targets) || return 1
    grep -qx image/png <<<"$targets" && grep -qx image/bmp <<<"$targets"
}
e2e_key "$window" ctrl+c
e2e_wait_for "$STEP_TIMEOUT" clipboard_offers_images ||
    e2e_fail "after Ctrl+C the clipboard offers: $(clipboard_targets | tr '\n' ' ')"
timeout 10 xclip -selection clipboard -t image/bmp -o >"$E2E_DIR/clip.bmp" 2>>"$E2E_DIR/xclip.txt" ||
    e2e_fail "xclip could not read image/bmp"
cmp -s "$E2E_DIR/clip.bmp" "$E2E_DIR/expected.bmp" ||
    e2e_fail "the clipboard's image/bmp ($(stat -c %s "$E2E_DIR/clip.bmp") bytes) differs from the renderer's file"
timeout 10 xclip -selection clipboard -t image/png -o >"$E2E_DIR/clip.png" 2>>"$E2E_DIR/xclip.txt" ||
    e2e_fail "xclip could not read image/png"
input_is_png "$E2E_DIR/clip.png" || e2e_fail "the clipboard's image/png is not a PNG file"
input_pixels_are "$E2E_DIR/clip.png" "$E2E_DIR/expected-png.rgb" ||
    e2e_fail "the clipboard's image/png shows another picture"
e2e_pass "Ctrl+C offers image/png and image/bmp: the BMP byte for byte, the PNG pixel for pixel"
# The cells as text, in the target Golly's paste asks for: the renderer's RLE of the same generation.
"$render" -g 63 -o "$E2E_DIR/expected.rle" >/dev/null 2>>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -o expected.rle failed"
timeout 10 xclip -selection clipboard -t UTF8_STRING -o >"$E2E_DIR/clip.rle" 2>>"$E2E_DIR/xclip.txt" ||
    e2e_fail "xclip could not read the clipboard's text"
cmp -s "$E2E_DIR/clip.rle" "$E2E_DIR/expected.rle" ||
    e2e_fail "the clipboard's text is not the pattern's RLE: $(head -c 300 "$E2E_DIR/clip.rle")"
e2e_pass "Ctrl+C also offers the cells as text: the RLE the renderer writes for generation 63"

# ---- B: the dead-cell colour from the colour dialog's HTML field ----
dead=3366cc
"$render" -g 63 -0 "#$dead" -o "$E2E_DIR/expected-dead.bmp" >/dev/null 2>>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -0 #$dead failed"
e2e_image_rgb "$E2E_DIR/expected-dead.bmp" "$E2E_DIR/expected-dead.rgb" || e2e_fail "convert cannot read expected-dead.bmp"
dead_pixels=$(input_rgb_text "$E2E_DIR/expected-dead.rgb" | grep -cx "$dead")
[ "$dead_pixels" -gt 0 ] || e2e_fail "the expected picture has no dead cell; the check would prove nothing"

e2e_key "$window" b
input_find_other_window "$COLOR_TITLE" "" "$STEP_TIMEOUT"
color_dialog=$INPUT_WINDOW
e2e_wait_for 10 e2e_focused "$color_dialog" || e2e_fail "the colour dialog did not get the keyboard focus"
e2e_key "$color_dialog" alt+h          # the "HTML:" field
e2e_key "$color_dialog" ctrl+a
input_type "$color_dialog" "#$dead"
e2e_key "$color_dialog" Return
dialog_closed "$color_dialog" "the colour dialog after Return"
e2e_wait_for "$STEP_TIMEOUT" picture_is "$E2E_DIR/expected-dead.rgb" ||
    explain_picture "$E2E_DIR/expected-dead.rgb" dead-colour
e2e_pass "B with #$dead typed into the colour dialog paints the $dead_pixels dead cells #$dead, the live ones as before"

# ---- Esc: exit code 0, nothing kept ----
e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT, expected 0"
e2e_pass "Esc ends the viewer with exit code 0"

leftovers=$(find "$XDG_CONFIG_HOME" "$HOME" -mindepth 1 2>/dev/null;
            find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'vexilant*' 2>/dev/null)
[ -z "$leftovers" ] || e2e_fail "the viewer left files behind: $leftovers"
[ -z "$(ls -A "$work")" ] || e2e_fail "the viewer wrote into its working folder: $(ls -A "$work")"
e2e_pass "no settings under the configuration folder, the home folder or the runtime folder"
