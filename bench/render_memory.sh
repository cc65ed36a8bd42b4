#!/usr/bin/env bash
# The peak memory (maximum resident size) and wall time of vexilant-render's large pictures, and,
# given a second renderer (another build, say main's), the same runs of it side by side and whether
# the two wrote the same bytes:
#   -s 32767 -g 2000 -o x.png, and at -s 16383 the PNG, the BMP and a GIF of 3 frames (-g 2000
#   --every 1000); then, without the growth (-x 1 -g 0: every stored cell set, nothing grown), the
#   BMP at 16383 and 32767, the PNG and the RLE pattern at 16383, where the writing alone sets the
#   peak.
#
# Usage: bench/render_memory.sh RENDER [OTHER_RENDER]
# Needs about 1.3 GB of memory free for the other renderer of an earlier build, and a few GB of disk
# in the temporary folder.
# SPDX-License-Identifier: MIT
set -euo pipefail

render=$(realpath "${1:?usage: bench/render_memory.sh RENDER [OTHER_RENDER]}")
other=${2:+$(realpath "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# "PEAK_MIB SECONDS" of one run (getrusage of the ended child).
measure() {  # renderer, output name, arguments...
    python3 -c '
import resource, subprocess, sys, time
start = time.monotonic()
if subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL).returncode != 0:
    sys.exit("the render failed: " + " ".join(sys.argv[1:]))
print("%d %.2f" % (resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024, time.monotonic() - start))
' "$1" -q "${@:3}" -o "$2"
}

cases=(
    "-s 32767 -g 2000|x.png"
    "-s 16383 -g 2000|x.png"
    "-s 16383 -g 2000|x.bmp"
    "-s 16383 -g 2000 --every 1000|x.gif"
    "-s 16383 -x 1 -g 0|x.bmp"
    "-s 32767 -x 1 -g 0|x.bmp"
    "-s 16383 -x 1 -g 0|x.png"
    "-s 16383 -x 1 -g 0|x.rle"
)
if [ -n "$other" ]; then
    printf '| %-38s | %-19s | %-19s | %-6s | %-5s |\n' "run" "this: peak, time" "other: peak, time" "ratio" "files"
    printf '|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "---------------------" "---------------------" "--------" "-------"
else
    printf '| %-38s | %-19s |\n' "run" "peak, time"
    printf '|%s|%s|\n' "$(printf -- '-%.0s' {1..40})" "---------------------"
fi
for entry in "${cases[@]}"; do
    args=${entry%%|*}
    name=${entry##*|}
    # shellcheck disable=SC2086  # the arguments are words
    read -r peak seconds < <(measure "$render" "this-$name" $args)
    if [ -z "$other" ]; then
        printf '| %-38s | %6s MiB, %5s s |\n' "$args -o $name" "$peak" "$seconds"
    else
        # shellcheck disable=SC2086
        read -r other_peak other_seconds < <(measure "$other" "other-$name" $args)
        same=$(cmp -s "this-$name" "other-$name" && echo same || echo DIFFER)
        printf '| %-38s | %6s MiB, %5s s | %6s MiB, %5s s | %6s | %-5s |\n' "$args -o $name" "$peak" "$seconds" \
            "$other_peak" "$other_seconds" "$(python3 -c "print('%.2f' % ($peak / $other_peak))")" "$same"
        rm -f "other-$name"
    fi
    rm -f "this-$name"
done
