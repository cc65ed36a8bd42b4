#!/usr/bin/env bash
# Timed runs of vexilant-render's picture forms, side by side in one run:
#   - the atlas of all 1024 rules at N = 127, 63 generations, with -j 1 and with every core the
#     process may use, and as a yardstick for this machine, the same -j 1 run started once per core
#     at the same time (what independent work on all cores achieves here);
#   - a 200-frame GIF at N = 255, and ImageMagick's GIF of the same 200 frames (rendered as PNG
#     files one by one) for time and size.
#
# Usage: bench/picture_forms.sh [BUILD_DIR]   (default build-bench beside this folder; Release build)
# Environment: RUNS (default 10 timed runs of each; hyperfine when installed).
# SPDX-License-Identifier: MIT
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "picture_forms: building Release in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXILANT_QT=OFF >/dev/null
ninja -C "$build" vexilant-render >/dev/null
render=$build/vexilant-render
cores=$(nproc)
cd "$work"

# Mean wall seconds of a command over the runs.
mean_seconds() {
    if command -v hyperfine >/dev/null; then
        hyperfine -N -w 2 -r "$runs" --export-json t.json "$1" >/dev/null 2>&1
        python3 -c 'import json; print("%.4f" % json.load(open("t.json"))["results"][0]["mean"])'
    else
        local start end
        start=$(date +%s.%N)
        for _ in $(seq "$runs"); do bash -c "$1" >/dev/null; done
        end=$(date +%s.%N)
        echo "($end - $start) / $runs" | bc -l | xargs printf '%.4f\n'
    fi
}

echo "machine: $cores cores for this process, load average $(cut -d' ' -f1-3 /proc/loadavg)"

atlas="$render --atlas -s 127 -g 63 -o atlas.png"
one=$(mean_seconds "$atlas -j 1")
all=$(mean_seconds "$atlas -j $cores")
copies=$(mean_seconds "bash -c 'for i in \$(seq $cores); do $render --atlas -s 127 -g 63 -j 1 -o c\$i.png & done; wait'")
cmp -s <($atlas -j 1 -o j1.png; cat j1.png) <($atlas -j "$cores" -o jn.png; cat jn.png) ||
    { echo "the atlas differs between -j 1 and -j $cores" >&2; exit 1; }
printf 'atlas 1024 rules, N 127, 63 generations: -j 1 %.3f s, -j %d %.3f s, speed-up %.2f (target %.1f)\n' \
    "$one" "$cores" "$all" "$(echo "$one / $all" | bc -l)" "$(echo "0.7 * $cores" | bc -l)"
printf '  yardstick: %d independent -j 1 runs at once take %.3f s, so all cores give %.2f x one here\n' \
    "$cores" "$copies" "$(echo "$cores * $one / $copies" | bc -l)"
printf '  atlas.png: %s x %s pixels, %d bytes\n' $(python3 -c 'import struct; d=open("atlas.png","rb").read(24); print(*struct.unpack(">II", d[16:24]))') "$(stat -c %s atlas.png)"

gif=$(mean_seconds "$render -s 255 -g 199 -o growth.gif")
printf 'GIF 200 frames, N 255: %.3f s, %d bytes\n' "$gif" "$(stat -c %s growth.gif)"
if command -v convert >/dev/null; then
    for g in $(seq 0 199); do "$render" -s 255 -g "$g" -o "$(printf 'f%03d.png' "$g")"; done
    start=$(date +%s.%N)
    convert -delay 10 -loop 0 f*.png magick.gif
    end=$(date +%s.%N)
    convert -delay 10 -loop 0 f*.png -layers Optimize magick-optimized.gif
    printf '  ImageMagick convert of the same 200 PNG frames: %.2f s, %d bytes; with -layers Optimize %d bytes\n' \
        "$(echo "$end - $start" | bc -l)" "$(stat -c %s magick.gif)" "$(stat -c %s magick-optimized.gif)"
    # The same pictures: every coalesced frame of both files.
    convert growth.gif -coalesce -depth 8 rgb:ours.rgb
    convert magick.gif -coalesce -depth 8 rgb:theirs.rgb
    cmp -s ours.rgb theirs.rgb && echo "  both GIFs show the same 200 frames" ||
        echo "  the two GIFs' frames differ" >&2
fi
