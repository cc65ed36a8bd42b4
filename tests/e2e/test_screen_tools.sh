#!/usr/bin/env bash
# End-to-end test of two screen tools under Xvfb: Shift+F at the pointer (the gradient fill from the
# point and its seven mirror images) and T (screen inversion), with the rule bar shown.
#
# usage: test_screen_tools.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# The fill is checked pixel for pixel against a breadth-first fill of the screenshot taken before
# it, computed here with awk: seeds in layer 0, four-neighbour steps through the seed's colour,
# layer k coloured as fill_color blended toward fill_color2 by 255 * (k + 1) / R.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"
e2e_require_tools xdotool xwininfo xdpyinfo import convert od cmp awk
e2e_start_xvfb

N=127
BAR=16                  # the rule bar's height below the picture
START_TIMEOUT=90
STEP_TIMEOUT=20
# The pointer: a dead pixel of generation 63 off both axes and both diagonals, so that its eight
# images about the centre (63, 63) are eight different pixels, in eight separate dead regions.
PX=89
PY=9
NEAR=ffff00             # the default fill colours
FAR=ff0000

"$render" -g 63 -o "$E2E_DIR/expected-63.bmp" >/dev/null 2>"$E2E_DIR/render.err.log" &&
    "$render" -g 64 -o "$E2E_DIR/expected-64.bmp" >/dev/null 2>>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render failed"
e2e_image_rgb "$E2E_DIR/expected-63.bmp" "$E2E_DIR/expected-63.rgb" &&
    e2e_image_rgb "$E2E_DIR/expected-64.bmp" "$E2E_DIR/expected-64.rgb" || e2e_fail "convert cannot read the renderer's files"
[ "$(e2e_rgb_at "$E2E_DIR/expected-63.rgb" "$N" "$PX" "$PY")" = 000000 ] ||
    e2e_fail "pixel ($PX, $PY) of generation 63 is not a dead cell; pick another pointer position"

# Screenshots of the picture square and of the whole client area (picture and rule bar).
grab_picture() { e2e_grab 100 100 "$N" "$N" "$1"; }
grab_client() { e2e_grab 100 100 "$N" $(( N + BAR )) "$1"; }
picture_is() {  # expected raw RGB file of the picture
    grab_picture "$E2E_DIR/shot.rgb" && cmp -s "$E2E_DIR/shot.rgb" "$1"
}
client_is() {  # expected raw RGB file of the client area
    grab_client "$E2E_DIR/client.rgb" && cmp -s "$E2E_DIR/client.rgb" "$1"
}
client_is_text() {  # expected client area as RGB text
    grab_client "$E2E_DIR/client.rgb" && input_rgb_text "$E2E_DIR/client.rgb" >"$E2E_DIR/client.txt" &&
        cmp -s "$E2E_DIR/client.txt" "$1"
}
explain() {  # expected raw RGB file, screenshot file, width, height, label
    convert -size "${3}x${4}" -depth 8 "rgb:$2" "$E2E_DIR/$5-screen.png"
    convert -size "${3}x${4}" -depth 8 "rgb:$1" "$E2E_DIR/$5-expected.png"
    e2e_fail "$5: $(input_pixels_differing "$2" "$1") of $(( $3 * $4 )) pixels differ (see $5-screen.png, $5-expected.png)"
}
# Raw RGB of the top part of a client-area file: the picture square.
picture_part() {  # client-area raw RGB file, output file
    head -c $(( N * N * 3 )) "$1" >"$2"
}

# The expected client area after Shift+F at (x, y) in window mode, as RGB text (rrggbb a line),
# from the client area before it. Writes the layer count R and the seeds' colour to summary.
expected_fill() {  # client text file, x, y, summary file
    awk -v W="$N" -v H=$(( N + BAR )) -v PH="$N" -v x0="$2" -v y0="$3" -v c=$(( N / 2 )) \
        -v near="$NEAR" -v far="$FAR" -v summary="$4" '
    function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
    function channel(v, shift) { return int(v / 2 ^ shift) % 256 }
    function blend(t,   r, g, b) {
        if (t < 0) t = 0
        if (t > 255) t = 255
        r = int((channel(n, 16) * (255 - t) + channel(f, 16) * t) / 255)
        g = int((channel(n, 8) * (255 - t) + channel(f, 8) * t) / 255)
        b = int((channel(n, 0) * (255 - t) + channel(f, 0) * t) / 255)
        return sprintf("%02x%02x%02x", r, g, b)
    }
    function try(p) { if (!(p in mark) && col[p] == target) { mark[p] = m + 1; queue[count++] = p } }
    { col[NR - 1] = $1 }
    END {
        n = hex(near); f = hex(far)
        dx = x0 > c ? x0 - c : c - x0; dy = y0 > c ? y0 - c : c - y0
        split(x0 " " c+dy " " c-dy " " c+dy " " c-dy " " c+dx " " c-dx " " c+dx " " c-dx, sx, " ")
        split(y0 " " c+dx " " c+dx " " c-dx " " c-dx " " c+dy " " c+dy " " c-dy " " c-dy, sy, " ")
        count = 0; head = 0
        for (i = 1; i <= 9; i++) {
            if (sx[i] < 0 || sy[i] < 0 || sx[i] >= W || sy[i] >= H) continue
            p = sy[i] * W + sx[i]
            if (count == 0) target = col[p]
            mark[p] = 1; queue[count++] = p
        }
        last = 0
        while (head < count) {
            p = queue[head++]; m = mark[p]; last = m
            x = p % W; y = int(p / W)
            if (x + 1 < W) try(p + 1)
            if (x > 0) try(p - 1)
            if (y > 0) try(p - W)
            if (y + 1 < H) try(p + W)
        }
        for (p = 0; p < W * H; p++)
            print (p in mark && int(p / W) < PH) ? blend(int(255 * mark[p] / last)) : col[p]
        printf "%d %s\n", last, blend(int(255 / last)) > summary
    }' "$1"
}

# ---- start-up, then the rule bar: the fill must leave it alone ----
e2e_start viewer "$viewer"
viewer_pid=$E2E_PID
e2e_find_window 63 "$START_TIMEOUT"
window=$E2E_WINDOW
e2e_wait_for 10 picture_is "$E2E_DIR/expected-63.rgb" ||
    explain "$E2E_DIR/expected-63.rgb" "$E2E_DIR/shot.rgb" "$N" "$N" start
e2e_key "$window" r
e2e_wait_for "$STEP_TIMEOUT" e2e_size_is "$window" "$N" $(( N + BAR )) ||
    e2e_fail "after R the client area is ${E2E_W}x${E2E_H}, expected ${N}x$(( N + BAR ))"
bar_drawn() {  # the bar's frame is grey: it has been painted
    grab_client "$E2E_DIR/before.rgb" && [ "$(e2e_rgb_at "$E2E_DIR/before.rgb" "$N" 0 "$N")" = 808080 ]
}
e2e_wait_for "$STEP_TIMEOUT" bar_drawn || e2e_fail "the rule bar was not drawn after R"
picture_part "$E2E_DIR/before.rgb" "$E2E_DIR/before-picture.rgb"
cmp -s "$E2E_DIR/before-picture.rgb" "$E2E_DIR/expected-63.rgb" ||
    explain "$E2E_DIR/expected-63.rgb" "$E2E_DIR/before-picture.rgb" "$N" "$N" with-bar
e2e_pass "generation 63 with the rule bar below it"

# ---- Shift+F with the pointer at (PX, PY) ----
input_rgb_text "$E2E_DIR/before.rgb" >"$E2E_DIR/before.txt"
expected_fill "$E2E_DIR/before.txt" "$PX" "$PY" "$E2E_DIR/fill-layers.txt" >"$E2E_DIR/filled.txt" ||
    e2e_fail "the reference fill failed"
read -r layers seed_colour <"$E2E_DIR/fill-layers.txt"
changed=$(cmp -l "$E2E_DIR/before.txt" "$E2E_DIR/filled.txt" | awk '{print int(($1 - 1) / 7)}' | sort -u | wc -l)
[ "$changed" -ge 8 ] || e2e_fail "the reference fill changes $changed pixels; the check would prove nothing"

input_pointer_to "$window" "$PX" "$PY"
e2e_key "$window" shift+f
e2e_wait_for "$STEP_TIMEOUT" client_is_text "$E2E_DIR/filled.txt" || {
    convert -size "${N}x$(( N + BAR ))" -depth 8 "rgb:$E2E_DIR/client.rgb" "$E2E_DIR/shift-f-screen.png"
    e2e_fail "Shift+F: $(cmp -l "$E2E_DIR/client.txt" "$E2E_DIR/filled.txt" | awk '{print int(($1 - 1) / 7)}' |
        sort -u | wc -l) pixels differ from the reference fill (see shift-f-screen.png, filled.txt)"
}
e2e_pass "Shift+F fills the $changed pixels of the pointer's region and its mirror images ($layers layers); the rule bar is untouched"

# The screenshot itself: the eight images of the pointer hold the seeds' colour, the fill colour
# blended by 255 / R (the seeds are layer 0 of R), and the picture is still 8-fold symmetric.
d1=$(( PX > 63 ? PX - 63 : 63 - PX ))
d2=$(( PY > 63 ? PY - 63 : 63 - PY ))
for point in "$(( 63 + d1 )) $(( 63 + d2 ))" "$(( 63 - d1 )) $(( 63 + d2 ))" "$(( 63 + d1 )) $(( 63 - d2 ))" \
             "$(( 63 - d1 )) $(( 63 - d2 ))" "$(( 63 + d2 )) $(( 63 + d1 ))" "$(( 63 - d2 )) $(( 63 + d1 ))" \
             "$(( 63 + d2 )) $(( 63 - d1 ))" "$(( 63 - d2 )) $(( 63 - d1 ))"; do
    set -- $point
    colour=$(e2e_rgb_at "$E2E_DIR/client.rgb" "$N" "$1" "$2")
    [ "$colour" = "$seed_colour" ] || e2e_fail "mirror pixel ($1, $2) is $colour, expected the seeds' $seed_colour"
done
picture_part "$E2E_DIR/client.rgb" "$E2E_DIR/filled-picture.rgb"
for transform in -flop -flip -transpose; do
    convert -size "${N}x${N}" -depth 8 "rgb:$E2E_DIR/filled-picture.rgb" "$transform" -depth 8 "rgb:$E2E_DIR/mirrored.rgb"
    cmp -s "$E2E_DIR/filled-picture.rgb" "$E2E_DIR/mirrored.rgb" ||
        e2e_fail "after Shift+F the picture is not symmetric under $transform"
done
e2e_pass "the eight mirror pixels of the pointer are #$seed_colour (#$NEAR one layer in of $layers) and the picture keeps its 8 symmetries"

# ---- T inverts every client pixel, rule bar included; T again restores them ----
cp "$E2E_DIR/client.rgb" "$E2E_DIR/filled-client.rgb"
convert -size "${N}x$(( N + BAR ))" -depth 8 "rgb:$E2E_DIR/filled-client.rgb" -negate -depth 8 "rgb:$E2E_DIR/inverted.rgb" ||
    e2e_fail "convert -negate failed"
e2e_key "$window" t
e2e_wait_for "$STEP_TIMEOUT" client_is "$E2E_DIR/inverted.rgb" ||
    explain "$E2E_DIR/inverted.rgb" "$E2E_DIR/client.rgb" "$N" $(( N + BAR )) t-once
e2e_pass "T inverts every pixel of the ${N}x$(( N + BAR )) client area"
e2e_key "$window" t
e2e_wait_for "$STEP_TIMEOUT" client_is "$E2E_DIR/filled-client.rgb" ||
    explain "$E2E_DIR/filled-client.rgb" "$E2E_DIR/client.rgb" "$N" $(( N + BAR )) t-twice
e2e_pass "T twice leaves the client area as it was"

# ---- the next generation paints the cells over the tools' results ----
xdotool mousemove --window "$window" 60 60 click 3
e2e_wait_for "$STEP_TIMEOUT" e2e_title_is "$window" 64 ||
    e2e_fail "after a right click the title is \"$(e2e_window_title "$window")\", expected \"64\""
e2e_wait_for "$STEP_TIMEOUT" picture_is "$E2E_DIR/expected-64.rgb" ||
    explain "$E2E_DIR/expected-64.rgb" "$E2E_DIR/shot.rgb" "$N" "$N" generation-64
e2e_pass "a right click shows generation 64 without the fill"

e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT, expected 0"
e2e_pass "Esc ends the viewer with exit code 0"
