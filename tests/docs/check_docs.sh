#!/usr/bin/env bash
# The documents checked against the build: the README's examples run, the engine's and the Python
# module's references made with no warning or undocumented name, the examples built and run, and
# the package's changelog read as Debian reads it.
#
# usage: tests/docs/check_docs.sh BUILD_DIR WEB_DIR SCRATCH_DIR
# BUILD_DIR is a normal build (the renderer, the module, the engine's install rules); WEB_DIR what
# scripts/build-web.sh wrote. Everything is written under SCRATCH_DIR, made anew. Prints "ok ..." /
# "FAILED ..." lines and a last line "docs: P passed, F failed".
# SPDX-License-Identifier: MIT
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:?usage: check_docs.sh BUILD_DIR WEB_DIR SCRATCH_DIR}")
web=$(realpath -m "${2:?usage: check_docs.sh BUILD_DIR WEB_DIR SCRATCH_DIR}")
scratch=$(realpath -m "${3:?usage: check_docs.sh BUILD_DIR WEB_DIR SCRATCH_DIR}")
jobs=${VEXILANT_JOBS:-$(nproc)}
rm -rf "$scratch"
mkdir -p "$scratch"
python=/usr/bin/python3
export PYTHONPATH=$build/python PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg MPLCONFIGDIR=$scratch/matplotlib
passed=0
failed=0

ok() { passed=$(( passed + 1 )); echo "ok      $*"; }
bad() { failed=$(( failed + 1 )); echo "FAILED  $*"; }
# Adds the counts of a checker's last line "NAME: P passed, F failed"; none counts as a failure.
count_from() {  # log, name of the checker
    local line
    line=$(grep -E "^$2: [0-9]+ passed, [0-9]+ failed$" "$1" | tail -n 1)
    if [ -z "$line" ]; then
        bad "$2 ran no check"
        return
    fi
    passed=$(( passed + $(sed -E 's/.*: ([0-9]+) passed.*/\1/' <<<"$line") ))
    failed=$(( failed + $(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line") ))
}

# ---- the engine's reference: Doxygen over the installed headers, a warning fails ----
if cmake --build "$build" --target vexilant_api_docs >"$scratch/doxygen.log" 2>&1; then
    ok "the engine's reference: $build/docs/api/html/index.html, no warning"
else
    grep -E 'warning|error' "$scratch/doxygen.log" | head -n 40
    bad "the engine's reference: Doxygen warned or failed (is doxygen installed? see $scratch/doxygen.log)"
fi

# ---- the Python module's reference: every public name documented ----
"$python" "$root/tests/docs/python_reference.py" "$root/python/vexilant/__init__.pyi" "$build/docs/python" \
    >"$scratch/python-reference.log" 2>&1
cat "$scratch/python-reference.log"
count_from "$scratch/python-reference.log" python-reference

# ---- the README: every shell and Python block ----
"$python" "$root/tests/docs/readme_examples.py" "$root/README.md" "$build" "$scratch/readme" \
    >"$scratch/readme.log" 2>&1
cat "$scratch/readme.log"
count_from "$scratch/readme.log" readme

# ---- the examples ----
# The C++ programs, built out of tree against the engine installed from this build.
examples=$scratch/examples
if cmake --install "$build" --prefix "$examples/prefix" --component engine >"$scratch/install.log" 2>&1 &&
        cmake -S "$root/examples" -B "$examples/build" -DCMAKE_PREFIX_PATH="$examples/prefix" \
            -DCMAKE_BUILD_TYPE=Release >"$scratch/examples.log" 2>&1 &&
        cmake --build "$examples/build" -j "$jobs" >>"$scratch/examples.log" 2>&1; then
    ok "examples/ builds against the installed engine"
    # grow: the renderer's cells, as lines of 0 and 1.
    "$build/vexilant-render" -q -r 1357m -s 41 -g 17 -o "$examples/render.bmp"
    "$python" "$root/tests/support/bmp_as_text.py" "$examples/render.bmp" >"$examples/render.txt"
    if "$examples/build/grow" 1357m 41 17 | cmp -s - "$examples/render.txt"; then
        ok "examples/grow.cpp prints the renderer's cells"
    else
        bad "examples/grow.cpp 1357m 41 17 differs from vexilant-render's picture"
    fi
    # cycle: the renderer's cycle, and the module's population at generation 10^18.
    got=$("$examples/build/cycle" 089 127 2>&1)
    cycle=$("$build/vexilant-render" --cycle -s 127 -r 089 | sed -E 's/, population.*//')
    far=$("$python" -c 'import vexilant
g = vexilant.Grid(size=127, rule="089"); g.jump(10**18); print(g.population)')
    expected="$cycle"$'\n'"generation 1000000000000000000: $far live cells"
    if [ "$got" = "$expected" ]; then
        ok "examples/cycle.cpp finds the renderer's cycle and the module's generation 10^18"
    else
        bad "examples/cycle.cpp 089 127 printed '$got', not '$expected'"
    fi
else
    cat "$scratch/install.log" "$scratch/examples.log" | tail -n 30
    bad "examples/ does not build against the engine installed from $build"
fi

# The Python script: its classes are the renderer's census.
mkdir -p "$examples/python"
if (cd "$examples/python" && "$python" "$root/examples/census_classes.py" 31 atlas.png) >"$examples/python.log" 2>&1 &&
        [ -s "$examples/python/atlas.png" ]; then
    "$build/vexilant-render" -q --census -s 31 --cycle-limit 5000 -o "$examples/census.csv"
    expected=$(for kind in "dies out" fills still oscillates "no cycle"; do
        printf '%-12s%6d\n' "$kind" "$(grep -c ",$kind\$" "$examples/census.csv")"
    done)
    if [ "$(head -n 5 "$examples/python.log")" = "$expected" ]; then
        ok "examples/census_classes.py counts the renderer's classes and draws their atlas"
    else
        bad "examples/census_classes.py counted $(head -n 5 "$examples/python.log" | tr -s ' \n' ' '), the renderer $(tr -s ' \n' ' ' <<<"$expected")"
    fi
else
    cat "$examples/python.log"
    bad "examples/census_classes.py failed"
fi

# The page's script, in node on the page's engine: the module's and the renderer's numbers.
if [ -f "$web/vexilant_simd.js" ]; then
    got=$(node "$root/examples/page_engine.js" "$web" 124 63 10 2>&1)
    cycle=$("$python" -c 'import vexilant
g = vexilant.Grid(size=63, rule="124"); g.step(10); print(g.population, *g.find_cycle())')
    read -r population preperiod period <<<"$cycle"
    want="rule 124 (B124/S013) on 63 x 63, generation 10: $population live cells"
    if [[ "$got" == "$want ("*")"$'\n'"from here: preperiod $preperiod, period $period"$'\n'"x = 63, y = 63, rule = B124/S013:P63,63" ]]; then
        ok "examples/page_engine.js gives the module's population and cycle in node"
    else
        bad "examples/page_engine.js printed '$got'"
    fi
else
    bad "examples/page_engine.js: no page in $web (scripts/build-web.sh $web)"
fi
# The notebook runs in the Python stage (python/tests/test_notebook.py), with its pictures.

# ---- the package's changelog: NEWS.md in Debian's form ----
if cmake --build "$build" --target vexilant_changelog >"$scratch/changelog.log" 2>&1 &&
        gzip -dc "$build/changelog.gz" >"$scratch/changelog"; then
    version=$(sed -nE 's/^project\(vexilant VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
    news=$(sed -nE 's/^## ([0-9.]+) \(.*/\1/p' "$root/NEWS.md" | xargs)
    debian=$(dpkg-parsechangelog -l "$scratch/changelog" --all -S Version 2>"$scratch/parse.log" | xargs)
    if [ -s "$scratch/parse.log" ]; then
        bad "dpkg-parsechangelog warns of the changelog made from NEWS.md: $(head -n 3 "$scratch/parse.log")"
    elif [ "$debian" != "$news" ] || [ "${news%% *}" != "$version" ]; then
        bad "the changelog's versions '$debian' are not NEWS.md's '$news' led by the version $version"
    else
        ok "the package's changelog holds NEWS.md's versions ($news), the newest the programs' $version"
    fi
else
    cat "$scratch/changelog.log"
    bad "the changelog could not be made from NEWS.md"
fi

echo "docs: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
