#!/usr/bin/env bash
# End-to-end test of the renderer's orbit options: --cycle, the far-future jump, --stats, --plot,
# and --census in CSV, JSON and SQLite, killed part way and resumed.
#
# usage: test_render_orbit.sh VEXILANT VEXILANT_RENDER   (as ctest passes them; the viewer is unused)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"
command -v python3 >/dev/null || e2e_fail "python3 (Debian package python3) reads the JSON and SQLite output"

run_render() {
    "$render" "$@" </dev/null >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log"
    RC=$?
}
stdout_text() { cat "$E2E_DIR/render.out.log"; }
stderr_text() { cat "$E2E_DIR/render.err.log"; }
json_field() {  # key: from the JSON object on stdout
    python3 -c 'import json,sys; v=json.load(open(sys.argv[1]))[sys.argv[2]]; print("null" if v is None else v)' \
        "$E2E_DIR/render.out.log" "$1"
}

# ---- --cycle: the line, the JSON object, none within the limit ----
run_render --cycle -s 25 -r 1357 -x 2
[ "$RC" -eq 0 ] && [ "$(stdout_text)" = "preperiod 414, period 42, population 336" ] ||
    e2e_fail "--cycle: exit $RC, printed \"$(stdout_text)\" $(stderr_text)"
[ -z "$(ls -A "$work")" ] || e2e_fail "--cycle wrote files: $(ls -A "$work")"
run_render --cycle --json -s 25 -r 1357 -x 2
[ "$RC" -eq 0 ] && [ "$(json_field preperiod)" = 414 ] && [ "$(json_field period)" = 42 ] &&
    [ "$(json_field population)" = 336 ] || e2e_fail "--cycle --json printed $(stdout_text)"
run_render --cycle --json -s 63 -r 1357 --cycle-limit 50
[ "$RC" -eq 0 ] && [ "$(json_field preperiod)" = null ] && [ "$(json_field period)" = null ] ||
    e2e_fail "--cycle --json without a cycle printed $(stdout_text)"
run_render --cycle -s 63 -r 1357 --cycle-limit 50
[ "$(stdout_text)" = "none within 50 generations" ] || e2e_fail "--cycle without a cycle printed $(stdout_text)"
e2e_pass "--cycle prints the preperiod, period and population, as text and JSON, or none"

# ---- the far future: generation 10^18 is the reduced generation, stepped ----
# preperiod 414, period 42: generation 10^18 has the cells of 414 + (10^18 - 414) mod 42.
reduced=$(python3 -c 'g=10**18; print(414 + (g - 414) % 42)')
run_render -s 25 -r 1357 -x 2 -g 1000000000000000000 -v -o far.bmp
[ "$RC" -eq 0 ] && stderr_text | grep -q "cycle found (preperiod 414, period 42)" ||
    e2e_fail "-g 10^18: exit $RC, $(stderr_text)"
run_render -s 25 -r 1357 -x 2 -g "$reduced" -o near.bmp
cmp -s far.bmp near.bmp || e2e_fail "generation 10^18 differs from generation $reduced"
run_render -s 25 -r 1357 -x 2 -g 18446744073709551615 -o last.png
[ "$RC" -eq 0 ] || e2e_fail "-g 2^64-1: exit $RC, $(stderr_text)"
python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); sys.exit(0 if b"18446744073709551615" in d else 1)' last.png ||
    e2e_fail "the PNG of generation 2^64-1 does not name it exactly"
# Past a limit that finds nothing every generation is stepped: the same picture as without it.
run_render -s 63 -r 1357 -g 300 --cycle-limit 20 -v -o stepped.bmp
stderr_text | grep -q "no cycle within 20 generations" || e2e_fail "-v did not say it stepped: $(stderr_text)"
run_render -s 63 -r 1357 -g 300 -o plain.bmp
cmp -s stepped.bmp plain.bmp || e2e_fail "stepping past the limit changed the picture"
rm -f far.bmp near.bmp last.png stepped.bmp plain.bmp
e2e_pass "-g 10^18 jumps to generation $reduced exactly; past a fruitless limit it steps"

# ---- the far future in the orbit's own time: long preperiods, no default limit in the way ----
# Rule 089 at 1023 runs 91191 generations into a cycle of 12, rule 126789 at 4095 2413 into one of
# 60: generation 10^18 and 2^64 - 1 are found as the orbit closes, and equal plain stepping
# (--cycle-limit 1: the search ends at once and every generation is stepped) of the reduced count.
for far_case in "1023 089 1000000000000000000 91191 12" "4095 126789 18446744073709551615 2413 60"; do
    read -r n rule g mu lambda <<<"$far_case"
    near=$(python3 -c "g,m,l=$g,$mu,$lambda; print(g if g < m else m + (g - m) % l)")
    run_render -s "$n" -r "$rule" -g "$g" -v -o far.png
    [ "$RC" -eq 0 ] && stderr_text | grep -q "cycle found (preperiod $mu, period $lambda)" ||
        e2e_fail "-s $n -r $rule -g $g: exit $RC, $(stderr_text)"
    run_render -s "$n" -r "$rule" -g "$near" --cycle-limit 1 -o near.png
    python3 - far.png near.png "$g" <<'PY' || e2e_fail "-s $n -r $rule: generation $g differs from generation $near stepped"
import sys, zlib
def chunks(path):
    data, at, out = open(path, "rb").read(), 8, {}
    while at < len(data):
        size = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        out.setdefault(kind, []).append(data[at + 8:at + 8 + size])
        at += 12 + size
    return out
far, near = chunks(sys.argv[1]), chunks(sys.argv[2])
# The same pixels; the text names the far generation exactly.
assert zlib.decompress(b"".join(far[b"IDAT"])) == zlib.decompress(b"".join(near[b"IDAT"]))
assert any(t == b"Generations\0" + sys.argv[3].encode() for t in far[b"tEXt"]), far[b"tEXt"]
PY
done
rm -f far.png near.png
e2e_pass "-g 10^18 at 1023 (rule 089) and 2^64 - 1 at 4095 (rule 126789) as the orbit closes, exactly"

# ---- exact counts: 2^53 + 1, 2^63 and 2^64 - 1 through RLE, PNG text and back ----
for g in 9007199254740993 9223372036854775808 18446744073709551615; do
    run_render -s 25 -r 1357 -x 2 -g "$g" -o far.rle
    grep -q "^#CXRLE Pos=-12,-12 Gen=$g\$" far.rle || e2e_fail "-g $g wrote $(head -n 1 far.rle)"
    run_render --pattern far.rle -o back.rle
    grep -q "Gen=$g\$" back.rle || e2e_fail "--pattern of generation $g wrote $(head -n 1 back.rle)"
    run_render --pattern far.rle -o back.png
    python3 -c 'import sys; sys.exit(0 if b"Generations\0" + sys.argv[2].encode() in open(sys.argv[1], "rb").read() else 1)' \
        back.png "$g" || e2e_fail "the PNG of generation $g does not name it exactly"
done
run_render --pattern far.rle -g 1 -o past.rle
[ "$RC" -eq 1 ] && stderr_text | grep -q "would pass 2^64 - 1" && [ ! -e past.rle ] ||
    e2e_fail "a pattern at 2^64 - 1 grown one more: exit $RC, $(stderr_text)"
rm -f far.rle back.rle back.png
e2e_pass "generation counts 2^53 + 1, 2^63 and 2^64 - 1 go through RLE, PNG text and --pattern exactly"

# ---- Ctrl+C on a far generation with no cycle in reach: at once, nothing written ----
# A background job of a script starts with SIGINT ignored: the renderer is started with it back
# to its default, as a terminal's foreground job has it.
for signal_name in INT TERM; do
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
        "$render" -s 1023 -r 12359 -g 1000000000000000000 --progress -o "$work/never.png" </dev/null \
        >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log" &
    grower=$!
    e2e_wait_for 30 grep -q "generation [0-9]* of 1000000000000000000" "$E2E_DIR/render.err.log" ||
        e2e_fail "no progress line from the far growth: $(stderr_text)"
    kill -"$signal_name" "$grower"
    e2e_wait_gone "$grower" 1 || e2e_fail "SIG$signal_name did not end the far growth within a second"
    wait "$grower"
    RC=$?
    expected=$([ "$signal_name" = INT ] && echo 130 || echo 143)
    [ "$RC" -eq "$expected" ] || e2e_fail "SIG$signal_name: exit status $RC, expected $expected"
    stderr_text | grep -q "interrupted after [0-9]* of 1000000000000000000 generations" ||
        e2e_fail "SIG$signal_name did not say how far the growth got: $(stderr_text)"
    [ ! -e "$work/never.png" ] || e2e_fail "the growth interrupted by SIG$signal_name wrote its file"
done
e2e_pass "SIGINT and SIGTERM end a far growth within a second, saying how far it got, writing nothing"

# ---- --stats and --plot ----
run_render -s 31 -r 12359 -g 40 --stats pop.csv --plot pop.svg
[ "$RC" -eq 0 ] || e2e_fail "--stats --plot: exit $RC, $(stderr_text)"
[ "$(head -n 2 pop.csv)" = "$(printf 'generation,population\n0,1')" ] && [ "$(wc -l <pop.csv)" -eq 42 ] ||
    e2e_fail "pop.csv: $(head -n 3 pop.csv)"
[ ! -e out.bmp ] || e2e_fail "--stats without -o wrote out.bmp"
grep -q "<svg" pop.svg || e2e_fail "pop.svg is no SVG"
run_render -s 31 -r 12359 -g 40 --stats - --plot pop.pdf -o pic.png
[ "$RC" -eq 0 ] && [ "$(stdout_text)" = "$(cat pop.csv)" ] || e2e_fail "--stats - printed other rows"
[ "$(head -c 4 pop.pdf)" = "%PDF" ] && [ "$(head -c 4 pic.png | tail -c 3)" = "PNG" ] ||
    e2e_fail "pop.pdf or pic.png is not what its name says"
# The extensions in any case name the forms, from the one table of forms.
run_render -s 31 -r 12359 -g 40 --stats pop.Json --plot pop.PNG
python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if len(r)==41 and r[0]=={"generation":0,"population":1} else 1)' pop.Json ||
    e2e_fail "pop.Json: $(head -c 200 pop.Json)"
[ "$(head -c 4 pop.PNG | tail -c 3)" = "PNG" ] || e2e_fail "pop.PNG is no PNG"
# A pattern file's own generation count goes on: its rows start at the file's Gen=.
run_render -s 31 -r 12359 -g 40 -o at40.rle
run_render -s 31 -r 12359 -g 43 --stats through43.csv
run_render --pattern at40.rle -g 3 --stats later.csv --plot later.svg
[ "$RC" -eq 0 ] || e2e_fail "--pattern --stats: exit $RC, $(stderr_text)"
[ "$(cut -d, -f1 later.csv | tr '\n' ' ')" = "generation 40 41 42 43 " ] &&
    [ "$(sed -n 2,5p later.csv)" = "$(sed -n 42,45p through43.csv)" ] ||
    e2e_fail "later.csv does not go on from generation 40: $(cat later.csv)"
rm -f pop.* pic.png at40.rle later.* through43.csv
e2e_pass "--stats writes CSV, JSON or stdout; --plot SVG, PDF and PNG; a pattern's rows go on from its Gen="

# ---- the plot as a figure: text as text, a legend, the boundary, density, headroom ----
# Reads an SVG plot: its <text> elements by class, the frame, the curve's highest point and the
# cycle's line; exits 1 with what is wrong.
check_plot() {  # svg file, then words that must be among its texts
    python3 - "$@" <<'PY'
import sys
import xml.etree.ElementTree as ET
path, *wanted = sys.argv[1:]
ns = "{http://www.w3.org/2000/svg}"
root = ET.parse(path).getroot()
texts = [t.text or "" for t in root.iter(ns + "text")]
alltext = " | ".join(texts)
for words in wanted:
    if not any(words in t for t in texts):
        sys.exit(f"no text holds {words!r}: {alltext}")
if root.find(f".//{ns}path") is not None or root.find(f".//{ns}use") is not None:
    sys.exit("the SVG draws glyph outlines")
frame = next(r for r in root.iter(ns + "rect") if r.get("class") == "frame")
top, left = float(frame.get("y")), float(frame.get("x"))
curve = next(l for l in root.iter(ns + "polyline") if l.get("class") == "population")
ys = [float(p.split(",")[1]) for p in curve.get("points").split()]
if min(ys) <= top + 0.03 * float(frame.get("height")):
    sys.exit(f"the highest point (y {min(ys)}) touches the frame (y {top})")
for line in root.iter(ns + "polyline"):
    if line.get("class") == "cycle-start":
        x = float(line.get("points").split()[0].split(",")[0])
        if x <= left + 0.5:
            sys.exit(f"the cycle's line at x {x} lies on the axis at {left}")
PY
}
run_render -s 31 -r 1357 -g 80 --plot p.svg
[ "$RC" -eq 0 ] || e2e_fail "--plot p.svg: exit $RC, $(stderr_text)"
why=$(check_plot p.svg "Rule 1357 (B1357/S0246), 31 x 31, dead boundary, from the centre cell" population \
    "cycle starts (generation 60)" "one period (16 generations)" "density (live cells / N" "live cells" generation) ||
    e2e_fail "the plot of 1357: $why"
# Rule 0 from the centre alternates from generation 0: its line is drawn inside the axis.
run_render -s 15 -r 0 -m -g 20 --plot p0.svg --plot-size column
why=$(check_plot p0.svg "mirror boundary" "cycle starts (generation 0)" "one period (2 generations)") ||
    e2e_fail "the plot of rule 0 at preperiod 0: $why"
grep -q 'width="252pt" height="180pt"' p0.svg || e2e_fail "--plot-size column is not 3.5 x 2.5 in: $(head -n 2 p0.svg)"
run_render -s 63 -r 12359 -x 7 -g 50 --cycle-limit 100 --plot none.svg --plot-size 640x400
why=$(check_plot none.svg "from seed 7" "no cycle within 100 generations") || e2e_fail "the plot without a cycle: $why"
run_render -s 31 -r 1357 -g 80 --plot p.pdf --plot-size page
grep -aq "/FontFile" p.pdf || e2e_fail "the PDF plot holds no font: its text is not text"
run_render -s 31 -r 1357 -g 80 --plot p.png --plot-size page
python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); sys.exit(struct.unpack(">II", d[16:24]) != (2100, 1200))' p.png ||
    e2e_fail "a page-wide PNG plot is not 7 x 4 inches at 300 dpi"
rm -f p.svg p0.svg none.svg p.pdf p.png
e2e_pass "--plot: text as text with the boundary, a legend, density, room above the peak; the sizes for print"

# ---- --census: the same rows for every -j, in CSV and JSON ----
run_render --census --rules 0-99 -s 15,21 -m --cycle-limit 3000 -j 1 -o one.csv
[ "$RC" -eq 0 ] || e2e_fail "--census -j 1: exit $RC, $(stderr_text)"
run_render --census --rules 0-99 -s 15,21 -m --cycle-limit 3000 -j 4 -o four.csv
cmp -s one.csv four.csv || e2e_fail "the census rows differ between -j 1 and -j 4"
[ "$(wc -l <one.csv)" -eq 201 ] || e2e_fail "one.csv has $(wc -l <one.csv) lines, expected 201"
head -n 1 one.csv | grep -q "^rule,rule_bs,size,mirror,seed,cycle_limit,preperiod,period,population" ||
    e2e_fail "the census header is $(head -n 1 one.csv)"
grep -q '^none,B/S,15,1,,3000,1,1,0,0,1,.*,dies out$' one.csv || e2e_fail "the empty rule does not die out: $(sed -n 2p one.csv)"
run_render --census --rules 12359,1357 -s 25 -x 1-2,7 --cycle-limit 3000 -o seeds.json
python3 - seeds.json <<'PY' || e2e_fail "seeds.json: $(head -c 300 seeds.json)"
import json, sys
rows = json.load(open(sys.argv[1]))
assert [(r["rule"], r["seed"]) for r in rows] == [("12359", 1), ("12359", 2), ("12359", 7), ("1357", 1), ("1357", 2), ("1357", 7)]
assert all(r["class"] in ("dies out", "fills", "still", "oscillates", "no cycle") for r in rows)
PY
rm -f one.csv four.csv seeds.json
e2e_pass "--census rows are the same for -j 1 and -j 4; seeds as lists and ranges; JSON"

# ---- --census into SQLite: killed part way, run again, the same table as one whole run ----
census_args=(--census -s 63 --cycle-limit 5000 -j 2 -q)
dump() {  # database: every row in key order
    python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); [print(r) for r in c.execute("SELECT * FROM census ORDER BY rule, size, mirror, seed, cycle_limit")]' "$1"
}
rows_in() {  # database: the row count, 0 while there is no table yet
    python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); print(c.execute("SELECT count(*) FROM census").fetchone()[0])' "$1" 2>/dev/null || echo 0
}
has_rows() { [ "$(rows_in "$1")" -gt 0 ]; }
run_render "${census_args[@]}" -o whole.sqlite
[ "$RC" -eq 0 ] && [ "$(rows_in whole.sqlite)" -eq 1024 ] || e2e_fail "the whole census: exit $RC, $(rows_in whole.sqlite) rows"
"$render" "${census_args[@]}" -o part.sqlite </dev/null >/dev/null 2>&1 &
census_pid=$!
e2e_wait_for 60 has_rows part.sqlite || e2e_fail "the census wrote no row within 60 s"
kill -KILL "$census_pid" 2>/dev/null
wait "$census_pid" 2>/dev/null
part_rows=$(rows_in part.sqlite)
e2e_log "killed with $part_rows of 1024 rows written"
run_render "${census_args[@]}" -v -o part.sqlite
[ "$RC" -eq 0 ] || e2e_fail "the resumed census: exit $RC, $(stderr_text)"
stderr_text | grep -q "($((1024 - part_rows)) run, $part_rows already there)" ||
    e2e_fail "the resumed census ran other cases than those missing: $(stderr_text)"
[ "$(dump part.sqlite)" = "$(dump whole.sqlite)" ] || e2e_fail "the resumed census differs from the whole one"
run_render "${census_args[@]}" -v -o part.sqlite
stderr_text | grep -q "(0 run, 1024 already there)" || e2e_fail "a complete census ran again: $(stderr_text)"
e2e_pass "a census killed after $part_rows rows and run again equals one run whole; a third run runs nothing"
