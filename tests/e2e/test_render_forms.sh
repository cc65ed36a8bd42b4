#!/usr/bin/env bash
# End-to-end test of vexilant-render's picture forms read by ImageMagick, a decoder of its own:
# every frame of the GIF (convert -coalesce) is the still render of its generation, the atlas PNG
# (deflated in strips) decodes and its thumbnails are the single-rule renders, the sheet's tiles
# the renders of successive generations, --scale 3 the picture blown up, --format png -o - a PNG
# of the picture, and a name of no form refused.
#
# usage: test_render_forms.sh VEXILANT VEXILANT_RENDER   (as ctest passes them; the viewer is unused)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"
e2e_require_tools convert identify cmp

run_render() {
    "$render" -q "$@" </dev/null >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log" ||
        e2e_fail "vexilant-render $* failed: $(cat "$E2E_DIR/render.err.log")"
}
# Raw RGB of an image (or of one frame, file[k]), cropped when a geometry is given.
rgb_of() {  # image, output, [WxH+X+Y]
    if [ -n "${3:-}" ]; then
        convert "$1" -crop "$3" +repage -depth 8 "rgb:$2"
    else
        convert "$1" -depth 8 "rgb:$2"
    fi
}

# ---- the GIF, frame by frame ----
run_render -s 63 -r 1357 -g 24 --every 4 --delay 50 -o growth.gif
frames=$(identify growth.gif | wc -l)
[ "$frames" -eq 7 ] || e2e_fail "growth.gif has $frames frames, expected 7 (generations 0, 4, ..., 24)"
convert growth.gif -coalesce frame-%d.png || e2e_fail "convert -coalesce cannot read growth.gif"
for k in $(seq 0 6); do
    run_render -s 63 -r 1357 -g $(( 4 * k )) -o "still-$k.png"
    rgb_of "frame-$k.png" frame.rgb && rgb_of "still-$k.png" still.rgb
    cmp -s frame.rgb still.rgb || e2e_fail "GIF frame $k is not the render of generation $(( 4 * k ))"
done
[ "$(identify -format '%T ' growth.gif)" = "5 5 5 5 5 5 5 " ] ||
    e2e_fail "the frame delays are $(identify -format '%T ' growth.gif), expected 5 hundredths each"
e2e_pass "ImageMagick reads the 7 frames of growth.gif as the renders of generations 0, 4, ..., 24"

# ---- the atlas ----
run_render --atlas -s 63 -g 20 --columns 4 --rules 12359,1357,135m,0-4 -o atlas.png
[ "$(identify -format '%wx%h' atlas.png)" = "$(( 4 + 4 * 67 ))x$(( 4 + 2 * 83 ))" ] ||
    e2e_fail "atlas.png is $(identify -format '%wx%h' atlas.png)"
k=0
for rule in 12359 1357 135m; do
    run_render -s 63 -g 20 -r "$rule" -o "rule.png"
    rgb_of atlas.png thumb.rgb "63x63+$(( 4 + k * 67 ))+4" && rgb_of rule.png rule.rgb
    cmp -s thumb.rgb rule.rgb || e2e_fail "the atlas's thumbnail $k is not the render of rule $rule"
    k=$(( k + 1 ))
done
e2e_pass "ImageMagick decodes the strip-deflated atlas; its thumbnails are the renders of their rules"

# ---- the sheet and the scale ----
run_render -s 31 -g 5 --sheet 3x2 -o sheet.png
for k in $(seq 0 5); do
    run_render -s 31 -g $(( 5 + k )) -o tile.png
    rgb_of sheet.png part.rgb "31x31+$(( (k % 3) * 31 ))+$(( (k / 3) * 31 ))" && rgb_of tile.png tile.rgb
    cmp -s part.rgb tile.rgb || e2e_fail "tile $k of the sheet is not generation $(( 5 + k ))"
done
e2e_pass "the 3 x 2 sheet holds generations 5 to 10 in reading order"

run_render -s 31 -r 1357 -o plain.bmp
run_render -s 31 -r 1357 --scale 3 -o scaled.bmp
convert plain.bmp -scale 300% -depth 8 rgb:blown.rgb && rgb_of scaled.bmp scaled.rgb
cmp -s blown.rgb scaled.rgb || e2e_fail "--scale 3 is not the picture blown up three times"
e2e_pass "--scale 3 is the picture blown up three times (ImageMagick's -scale 300%)"

# ---- standard output in the form --format names; a name that names no form is refused ----
"$render" -q -s 31 -r 1357 --format png -o - </dev/null >piped.png 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "--format png -o - failed: $(cat "$E2E_DIR/render.err.log")"
[ "$(identify -format '%m %wx%h' piped.png)" = "PNG 31x31" ] ||
    e2e_fail "--format png -o - did not pipe a 31 x 31 PNG: $(identify piped.png 2>&1)"
rgb_of piped.png piped.rgb && rgb_of plain.bmp plain.rgb
cmp -s piped.rgb plain.rgb || e2e_fail "the piped PNG is not the picture of the BMP"
for name in pic.jpg pic.webp pic.svg pic.gz; do
    if "$render" -q -s 31 -o "$name" </dev/null >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log"; then
        e2e_fail "-o $name was written, exit code 0"
    fi
    grep -q "none of .bmp, .png, .gif and .rle" "$E2E_DIR/render.err.log" ||
        e2e_fail "-o $name: the refusal does not list the forms: $(cat "$E2E_DIR/render.err.log")"
    [ ! -e "$name" ] || e2e_fail "-o $name left a file although it was refused"
done
e2e_pass "--format png -o - pipes the PNG of the picture; -o pic.jpg, .webp, .svg and .gz are refused, nothing written"
