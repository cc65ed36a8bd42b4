#!/usr/bin/env bash
# Builds the engine alone, installs it, and builds a program of its own against the installed
# package, out of tree, as another project would: through find_package(Vexilant) and pkg-config.
# SPDX-License-Identifier: MIT
#
# usage: test_engine_package.sh SOURCE_DIR RENDERER
# The engine-only configure is run with Qt, libpng, giflib and zlib made unfindable, so it passes
# only if it asks for none of them; the engine's own tests run in that tree. The example's cells are compared with the renderer's picture.
set -uo pipefail

source_dir=$(realpath "${1:?usage: test_engine_package.sh SOURCE_DIR RENDERER}")
renderer=$(realpath "${2:?usage: test_engine_package.sh SOURCE_DIR RENDERER}")
name=test_engine_package
source "$(dirname "$0")/../support/check_script.sh"
require_tools cmake c++ pkg-config python3 nm
jobs=${VEXILANT_JOBS:-$(nproc)}

run_logged() {  # LOG COMMAND...: runs it, shows the log and fails when it fails
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { cat "$log"; fail "$* failed"; }
}

prefix=$work/prefix
run_logged "$work/configure.log" cmake -S "$source_dir" -B "$work/engine" -DVEXILANT_ENGINE_ONLY=ON \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON
pass "the engine alone configures without Qt, libpng, giflib or zlib"
run_logged "$work/build.log" cmake --build "$work/engine" -j "$jobs"
run_logged "$work/ctest.log" ctest --test-dir "$work/engine" --parallel "$jobs"
grep -qE '^100% tests passed, 0 tests failed out of [1-9]' "$work/ctest.log" || { cat "$work/ctest.log"; fail "the engine's tests did not all run and pass"; }
run_logged "$work/install.log" cmake --install "$work/engine"
pass "the engine alone builds, passes its tests ($(grep -oE 'out of [0-9]+' "$work/ctest.log")) and installs"

# Nothing of the programs' own folders is installed: the headers are the engine's alone, and none
# of them reaches outside the engine.
for header in "$prefix"/include/vexilant/*.h; do
    if grep -E '#include "(core|display|control|output|raster|render|platform|tools|export)/' "$header"; then
        fail "$(basename "$header") includes a header outside the engine"
    fi
done
[ -f "$prefix/include/vexilant/grid.h" ] || fail "include/vexilant/grid.h is not installed"
pass "the installed headers are the engine's own"

# The installed headers are the public ones: each compiles alone against the installed tree, so
# none needs a header that is not installed, and docs/architecture.md lists exactly them.
headers=()
for header in "$prefix"/include/vexilant/*.h; do headers+=("$(basename "$header")"); done
printf '%s\n' "${headers[@]}" | xargs -P "$jobs" -I{} sh -c \
    'echo "#include <vexilant/$1>" | c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$2" -x c++ - \
         >"$3/header-$1.log" 2>&1 || { cat "$3/header-$1.log"; exit 1; }' _ {} "$prefix/include" "$work" ||
    fail "an installed header does not compile alone against the installed headers"
sed -n 's/^| `vexilant\/\([a-z_]*\.h\)` |.*/\1/p' "$source_dir/docs/architecture.md" | sort >"$work/documented.txt"
printf '%s\n' "${headers[@]}" | sort >"$work/installed-headers.txt"
diff -u "$work/documented.txt" "$work/installed-headers.txt" ||
    fail "docs/architecture.md's list of the installed headers is not what is installed"
pass "the ${#headers[@]} installed headers each compile alone, as docs/architecture.md lists them"

# libvexilant.so exports the declarations the installed headers mark VEXILANT_API, and nothing else.
shared=$(find "$prefix" -name 'libvexilant.so.*.*' -type f)
[ -n "$shared" ] || fail "libvexilant.so is not installed"
exports=$(python3 "$(dirname "$0")/check_exports.py" "$shared" "$prefix"/include/vexilant/*.h) ||
    { echo "$exports"; fail "libvexilant.so exports other than the public interface"; }
pass "libvexilant.so exports the public interface alone ($exports names)"

run_logged "$work/examples-configure.log" cmake -S "$source_dir/examples" -B "$work/examples" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release
run_logged "$work/examples-build.log" cmake --build "$work/examples"
grow=$work/examples/grow
pass "examples/ builds out of tree against find_package(Vexilant)"

# Generation 1 of the default rule from the centre cell is the 3 x 3 block around it.
printf '00000\n01110\n01110\n01110\n00000\n' >"$work/expected-5.txt"
"$grow" 12359 5 1 >"$work/grow-5.txt" || fail "grow 12359 5 1 failed"
cmp -s "$work/expected-5.txt" "$work/grow-5.txt" || fail "grow 12359 5 1 printed: $(cat "$work/grow-5.txt")"
pass "grow prints the cells, the top row first"

# The renderer's BMP of the same growth, as lines of 0 and 1.
bmp_as_text() { python3 "$(dirname "$0")/../support/bmp_as_text.py" "$1"; }
for case in "12359 63 31" "4567m 61 40" "B1235/S01248 41 17"; do
    read -r rule size generations <<<"$case"
    render_rule=$rule
    [ "$rule" = "B1235/S01248" ] && render_rule=12359  # the same rule in block sums
    "$renderer" -q -r "$render_rule" -s "$size" -g "$generations" -o "$work/render.bmp" || fail "the renderer failed for $case"
    bmp_as_text "$work/render.bmp" >"$work/render.txt"
    "$grow" "$rule" "$size" "$generations" >"$work/grow.txt" || fail "grow $case failed"
    cmp -s "$work/render.txt" "$work/grow.txt" || fail "grow $case differs from the renderer's picture"
done
pass "grow gives the renderer's cells (with mirror mode and a B/S rule too)"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vexilant.pc)")
# shellcheck disable=SC2046 # pkg-config's words are separate arguments
c++ -std=c++20 -O1 "$source_dir/examples/grow.cpp" -o "$work/grow-pkg-config" \
    $(pkg-config --cflags --libs vexilant) >"$work/pkg-config-build.log" 2>&1 ||
    { cat "$work/pkg-config-build.log"; fail "building against pkg-config's vexilant failed"; }
LD_LIBRARY_PATH=$(pkg-config --variable=libdir vexilant) "$work/grow-pkg-config" 12359 63 31 >"$work/pc.txt" ||
    fail "the pkg-config build of grow failed to run"
"$grow" 12359 63 31 | cmp -s - "$work/pc.txt" || fail "the pkg-config build of grow prints other cells"
pass "pkg-config's vexilant builds and links the same program (shared library)"

echo "[$name] PASSED: $checks checks"
