#!/usr/bin/env bash
# End-to-end test of the renderer's peak memory: its pictures are written a band of rows at a time,
# so a BMP, a PNG and an animation's GIF of a large grid take no room for the N x N picture (N * N
# bytes, a frame the same) beyond the grids' buffers, and an RLE pattern none for its text. Each render starts from a seeded fill that
# touches every stored cell and grows nothing (-g 0, or an animation's few frames), and its maximum
# resident size must stay below that of a small render plus the grids' buffers (at most N * N / 4
# bytes a grid, in any store) and 32 MiB for the bands, the file writer's and the encoders' state:
# less than half of what the picture alone took.
#
# usage: test_render_memory.sh VEXILANT VEXILANT_RENDER   (as ctest passes them; the viewer is unused)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"
e2e_require_tools python3

# A sanitized build maps shadow memory for everything it touches: its sizes say nothing here.
if e2e_sanitized "$render"; then
    e2e_log "skipped: the renderer is built with a sanitizer"
    echo "[$E2E_NAME] PASSED: 0 checks"
    exit 0
fi

# Sets PEAK to the render's maximum resident size in bytes (getrusage of the ended child); fails the
# test when the render fails.
peak_bytes() {  # renderer arguments...
    PEAK=$(python3 -c '
import resource, subprocess, sys
if subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL).returncode != 0:
    sys.exit(1)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024)
' "$render" "$@" 2>"$E2E_DIR/render.err.log")
    [[ "$PEAK" =~ ^[0-9]+$ ]] || e2e_fail "vexilant-render $* failed: $(cat "$E2E_DIR/render.err.log")"
}

peak_bytes -q -s 127 -x 1 -g 0 -o small.bmp
base=$PEAK
check() {  # size, grids held, description, renderer arguments...
    local n=$1 grids=$2 what=$3 peak bound
    shift 3
    peak_bytes -q -s "$n" -x 1 "$@"
    peak=$PEAK
    bound=$(( base + grids * n * n / 4 + (32 << 20) ))
    [ "$peak" -lt "$bound" ] ||
        e2e_fail "$what of $n x $n took $(( peak >> 20 )) MiB at its peak, more than $(( bound >> 20 )) MiB"
    e2e_pass "$what of $n x $n: $(( peak >> 20 )) MiB at its peak, below $(( bound >> 20 )) MiB (the picture alone: $(( n * n >> 20 )) MiB)"
}
check 16383 1 "a BMP" -g 0 -o big.bmp
check 16383 1 "a PNG" -g 0 -o big.png
check 8191 2 "a GIF of 3 frames (the grid and the frame before)" --frames 3 -o big.gif
# A pattern's text takes about a byte a cell: it is written a piece at a time, never held.
check 8191 1 "an RLE pattern" -g 0 -o big.rle
