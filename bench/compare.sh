#!/usr/bin/env bash
# The generation step against two full-grid steppers (plain nine reads per cell, and sliding
# column sums), a memory-bandwidth yardstick and bgolly's
# QuickLife, in one run on the same rule (12359, as B1235/S01248 with dead surroundings), sizes and
# random symmetric start; prints ns per full-grid cell and the ratios. Then the step on 1, 2, 4, 8
# and all threads of the worker pool at N = 127, 1023, 4095 and 16383, with each count's speed-up
# over one thread. Last the byte step (the reference) and the packed step the engine runs, side by
# side from N = 1 to 32767 on one thread and on all, with how many times the packed one is faster,
# and the same ratio at every odd size to 2047 and a spread of larger ones (vexilant_bench
# --store-sweep): its slowest, and any size where the packed step is the slower.
#
# Usage: bench/compare.sh [BUILD_DIR]   (default build-bench beside this folder; Release build)
# Environment: REPETITIONS (default 12; the repetitions of all benchmarks are interleaved and the
# least disturbed one counts), MIN_TIME (seconds per repetition, default 0.1), GOLLY_SIZES
# (default "1023 4095").
# SPDX-License-Identifier: MIT
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
repetitions=${REPETITIONS:-12}
min_time=${MIN_TIME:-0.1}
golly_sizes=${GOLLY_SIZES:-1023 4095}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! command -v bgolly >/dev/null; then
    if [ "$(id -u)" = 0 ]; then
        echo "compare: installing golly for bgolly" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq golly >/dev/null
    else
        echo "compare: bgolly is missing; install the Debian package golly" >&2
        exit 1
    fi
fi

echo "compare: building Release in $build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXILANT_QT=OFF >/dev/null
ninja -C "$build" vexilant_bench >/dev/null
bench=$build/vexilant_bench

# bgolly must compute what the octant step computes: the same grid after a few generations.
n=63
"$bench" --write-start $n "B1235/S01248:P$n,$n" "$work/start.rle"
"$bench" --write-start $n "B1235/S01248:P$n,$n" "$work/ours.rle" 12
bgolly -m 12 -q -q -a QuickLife -o "$work/golly.rle" "$work/start.rle" >/dev/null 2>&1
python3 - "$work/ours.rle" "$work/golly.rle" <<'EOF'
import re, sys
def cells(path):
    # Live cells of an RLE file relative to the centre of their bounding box (both grids are
    # symmetric about their centre cell, and bgolly writes only the bounding box).
    text = open(path).read()
    body = "".join(l for l in text.splitlines() if l and l[0] not in "#x")
    live, x, y = set(), 0, 0
    for count, tag in re.findall(r"(\d*)([bo$!])", body):
        k = int(count or 1)
        if tag == "b": x += k
        elif tag == "o":
            live.update((x + i, y) for i in range(k)); x += k
        elif tag == "$": x, y = 0, y + k
        else: break
    if not live: return live
    xs, ys = [p[0] for p in live], [p[1] for p in live]
    cx, cy = min(xs) + max(xs), min(ys) + max(ys)
    return {(2 * a - cx, 2 * b - cy) for a, b in live}
if cells(sys.argv[1]) != cells(sys.argv[2]):
    sys.exit("compare: bgolly and the packed step disagree after 12 generations")
EOF
echo "compare: bgolly and the packed step agree on N = $n after 12 generations" >&2

echo "compare: running the benchmarks ($repetitions repetitions)" >&2
"$bench" --benchmark_filter='BM_(StepPath|PackedPath|StepGeneration|StepThreads|ByteStep|PackedStep|MemoryBandwidth|PlainFullGridStep|SlidingSumFullGridStep)/' \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_min_time="$min_time" --benchmark_format=json >"$work/bench.json"

# bgolly per generation, from its own time stamps (so loading the file does not count), over
# generations WARM .. WARM + GENS: QuickLife slows down while the random start evolves into its
# busy steady state, the state the benchmarks above run in.
warm=200
gens=100
: >"$work/golly.txt"
for n in $golly_sizes; do
    "$bench" --write-start "$n" "B1235/S01248:P$n,$n" "$work/start$n.rle"
    least=""
    for _ in 1 2; do
        seconds=$(bgolly -m $((warm + gens)) -b -q -a QuickLife "$work/start$n.rle" 2>/dev/null |
            awk -v w=$warm -v e=$((warm + gens)) '$2 == w { a = $1 } $2 == e { b = $1 } END { print b - a }')
        least=$(python3 -c "a = $seconds; b = '$least'; print(a if not b else min(a, float(b)))")
    done
    echo "$n $least $gens" >>"$work/golly.txt"
done

python3 - "$work/bench.json" "$work/golly.txt" <<'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
ns = {}   # (name, N) -> ns per full-grid cell
for r in runs:
    if r.get("aggregate_name") != "min":
        continue
    name = r["run_name"].removesuffix("/real_time")
    name, size = name.rsplit("/", 1)
    ns[(name.replace("BM_", ""), int(size))] = r["time_per_cell"] * 1e9
for line in open(sys.argv[2]):
    n, seconds, gens = line.split()
    n = int(n)
    ns[("bgolly QuickLife", n)] = float(seconds) / int(gens) / (n * n) * 1e9
sizes = sorted({n for k, n in ns if not k.startswith(("ByteStep/", "PackedStep/"))})
rows = ["PlainFullGridStep", "SlidingSumFullGridStep", "bgolly QuickLife", "MemoryBandwidth"]
rows += sorted({k for k, _ in ns if k.startswith("StepPath/")}) + ["StepGeneration"]
rows += sorted({k for k, _ in ns if k.startswith("PackedPath/")})
threads = sorted({k for k, _ in ns if k.startswith("StepThreads/")},
                 key=lambda k: (k.endswith("/all"), 0 if k.endswith("/all") else int(k.split("/")[1])))
print("ns per full-grid cell (least of the repetitions)")
print("%-22s" % "" + "".join("%12d" % n for n in sizes))
for row in rows:
    print("%-22s" % row + "".join("%12.5f" % ns[(row, n)] if (row, n) in ns else "%12s" % "-" for n in sizes))
step = "StepGeneration"
print()
print("ratios (how many times the octant step is faster; for the bandwidth row, step time / copy time)")
print("%-22s" % "" + "".join("%12d" % n for n in sizes))
for row, label in (("PlainFullGridStep", "vs plain full grid"), ("SlidingSumFullGridStep", "vs sliding full grid"),
                   ("bgolly QuickLife", "vs bgolly QuickLife")):
    print("%-22s" % label + "".join(
        "%12.1f" % (ns[(row, n)] / ns[(step, n)]) if (row, n) in ns and ns.get((step, n)) else "%12s" % "-"
        for n in sizes))
print("%-22s" % "step / memcpy" + "".join(
    "%12.2f" % (ns[(step, n)] / ns[("MemoryBandwidth", n)]) if ("MemoryBandwidth", n) in ns else "%12s" % "-"
    for n in sizes))
print()
print("the step on the worker pool: ns per full-grid cell, and the speed-up over one thread")
print("%-22s" % "" + "".join("%12d" % n for n in sizes))
for row in threads:
    print("%-22s" % row + "".join("%12.5f" % ns[(row, n)] if (row, n) in ns else "%12s" % "-" for n in sizes))
one = "StepThreads/1"
for row in threads[1:]:
    print("%-22s" % (row.split("/")[1] + " vs 1 thread") + "".join(
        "%12.2f" % (ns[(one, n)] / ns[(row, n)]) if (row, n) in ns and (one, n) in ns else "%12s" % "-"
        for n in sizes))
print()
print("the byte step (the reference) and the packed step, as the programs run them: ns per full-grid cell")
store_sizes = sorted({n for k, n in ns if k.startswith(("ByteStep/", "PackedStep/"))})
print("%-22s" % "" + "".join("%12d" % n for n in store_sizes))
for threads in ("1", "all"):
    for store in ("ByteStep", "PackedStep"):
        row = store + "/" + threads
        print("%-22s" % row + "".join("%12.5f" % ns[(row, n)] if (row, n) in ns else "%12s" % "-" for n in store_sizes))
    print("%-22s" % ("packed faster, " + threads) + "".join(
        "%12.2f" % (ns[("ByteStep/" + threads, n)] / ns[("PackedStep/" + threads, n)])
        if ("ByteStep/" + threads, n) in ns and ("PackedStep/" + threads, n) in ns else "%12s" % "-"
        for n in store_sizes))
EOF
for threads in 1 "$(nproc)"; do
    "$bench" --store-sweep "$threads" >"$work/sweep$threads.txt"
    echo "store sweep on $threads thread(s): $(tail -n 1 "$work/sweep$threads.txt")"
done
