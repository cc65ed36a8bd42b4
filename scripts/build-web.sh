#!/usr/bin/env bash
# Builds the web page into DIR: the engine compiled to WebAssembly twice (wasm SIMD and scalar),
# with the renderer's GIF writer over giflib, the page's static files, and the atlas worker's
# source; DIR/index.html is the page.
#
# usage: scripts/build-web.sh DIR
# Needs Debian's emscripten (em++). Objects are kept in DIR/.objects, so a second run rebuilds
# only what changed. VEXILANT_JOBS sets the parallelism (default: the CPUs this process may use).
#
# giflib is compiled from Debian's source package, the source of the library the renderer links:
# VEXILANT_GIFLIB_SOURCE names an unpacked one, else the first build takes it with apt-get source
# into DIR/.sources (signed and checked by apt, unpacked and patched by dpkg-source, no root needed).
#
# Each module is one .js file with the wasm inside (SINGLE_FILE): the page then loads from
# file:// as well as from a server, with no fetch of a .wasm file. sql.js, which opens a census
# database in the page, comes from npm (web/vendor's lock) in the same form.
# SPDX-License-Identifier: MIT
set -euo pipefail

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
    echo "usage: scripts/build-web.sh DIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
jobs=${VEXILANT_JOBS:-$(nproc)}
if ! command -v em++ >/dev/null 2>&1; then
    echo "build-web.sh: em++ not found: install Debian's emscripten (scripts/install-deps.sh web)" >&2
    exit 1
fi
# Debian's emscripten runs its JavaScript tools with node and finds their modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
mkdir -p "$out"
out=$(cd "$out" && pwd)
objects=$out/.objects

# Debian's giflib source: the one named, or the archive's, fetched once with a private apt state
# (the system's own lists and cache are not touched). Prints the unpacked folder.
giflib_source() {
    if [ -n "${VEXILANT_GIFLIB_SOURCE:-}" ]; then
        echo "$VEXILANT_GIFLIB_SOURCE"
        return
    fi
    local sources=$out/.sources
    local found
    found=$(find "$sources" -maxdepth 1 -type d -name 'giflib-*' -print -quit 2>/dev/null || true)
    if [ -z "$found" ]; then
        rm -rf "$sources"
        mkdir -p "$sources/lists/partial" "$sources/cache/archives/partial" "$sources/etc"
        # The source entry of the archive the system's own Debian packages come from.
        local archive
        archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
            "Identifier: Packages" "Origin: Debian" "Component: main" | head -n 1)
        if [ -z "$archive" ]; then
            echo "build-web.sh: no Debian archive in apt's sources to take giflib's source from" >&2
            exit 1
        fi
        local keyring=""
        [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] &&
            keyring="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
        echo "deb-src $keyring$archive main" >"$sources/etc/sources.list"
        local apt=(apt-get -q -o Dir::Etc::SourceList="$sources/etc/sources.list" -o Dir::Etc::SourceParts=/dev/null
                   -o Dir::State::Lists="$sources/lists" -o Dir::Cache="$sources/cache" -o Debug::NoLocking=1
                   -o APT::Sandbox::User="$(id -un)")
        "${apt[@]}" update >&2
        (cd "$sources" && "${apt[@]}" source giflib >&2)
        found=$(find "$sources" -maxdepth 1 -type d -name 'giflib-*' -print -quit)
    fi
    if [ -z "$found" ] || [ ! -f "$found/egif_lib.c" ]; then
        echo "build-web.sh: no giflib source in ${found:-$sources}" >&2
        exit 1
    fi
    echo "$found"
}
giflib=$(giflib_source)
version=$(sed -nE 's/^project\(vexilant VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")

# The engine, the renderer's GIF writer over giflib's encoder, and the page's face to them:
# the page calls no other code.
sources=("$root"/engine/*.cpp "$root/output/gif_file.cpp" "$root/output/cell_rows.cpp" "$root/output/picture_text.cpp" "$root/web/vexilant_web.cpp")
sources+=("$giflib"/egif_lib.c "$giflib"/gif_hash.c "$giflib"/gifalloc.c "$giflib"/gif_err.c
          "$giflib"/openbsd-reallocarray.c)
common=(-O3 -DNDEBUG -I"$root" -I"$giflib" -Wall -Wextra -DVEXILANT_VERSION="\"$version\"")
exports=_vx_new,_vx_free,_vx_text,_vx_start,_vx_load_rle,_vx_place_pattern,_vx_step,_vx_generation,_vx_population,_vx_size
exports+=,_vx_mirror,_vx_rule_bits,_vx_set_rule_bits,_vx_set_mirror,_vx_rule_text,_vx_edit,_vx_cells
exports+=,_vx_pixels,_vx_rle_text,_vx_step_path,_vx_find_cycle,_vx_cycle_preperiod,_vx_cycle_period
exports+=,_vx_read_size,_vx_read_rule,_vx_read_generations,_vx_read_seed,_vx_default_cycle_limit
exports+=,_vx_cycle_begin,_vx_cycle_advance,_vx_cycle_found,_vx_cycle_searched,_vx_census_schema
exports+=,_vx_generation_text,_vx_grow_begin,_vx_grow_advance,_vx_grow_grown
exports+=,_vx_set_look,_vx_set_cell,_vx_back,_vx_history,_vx_set_history,_vx_pattern_notes,_vx_picture_notes
exports+=,_vx_indexes,_vx_gif,_vx_bytes_length
exports+=,_malloc,_free

# Compiles every source for one flavour, in parallel, recompiling an object only when its source
# or a header is newer.
compile_flavour() {  # flavour name, extra flags
    local flavour=$1
    shift
    mkdir -p "$objects/$flavour"
    printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} bash -c '
        src=$1 dir=$2 root=$3; shift 3
        name=$(basename "$src")
        obj=$dir/$(basename "$(dirname "$src")")_${name%.*}.o
        # giflib is C, compiled as Debian ships it (its warnings are not ours); everything else C++20.
        case "$src" in *.c) compiler=(emcc -std=gnu99 -w) ;; *) compiler=(em++ -std=c++20) ;; esac
        if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] ||
                [ -n "$(find "$root/engine" "$root/output" -name "*.h" -newer "$obj" -print -quit)" ]; then
            "${compiler[@]}" "$@" -c "$src" -o "$obj"
        fi' _ {} "$objects/$flavour" "$root" "${common[@]}" "$@"
}

link_flavour() {  # flavour name, export name, extra flags
    local flavour=$1 name=$2
    shift 2
    em++ -std=c++20 "${common[@]}" "$@" "$objects/$flavour"/*.o -o "$out/vexilant_$flavour.js" \
        -sMODULARIZE=1 -sEXPORT_NAME="$name" -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1 \
        -sENVIRONMENT=web,worker,node -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0 -sEXPORTED_FUNCTIONS="$exports" \
        -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8
}

simd_flags=(-msimd128)
compile_flavour scalar &
scalar_pid=$!
compile_flavour simd "${simd_flags[@]}"
wait "$scalar_pid"
link_flavour scalar VexilantScalar &
scalar_pid=$!
link_flavour simd VexilantSimd "${simd_flags[@]}"
wait "$scalar_pid"

cp "$root"/web/index.html "$root"/web/style.css "$root"/web/robots.txt "$root"/web/*.js "$out/"

# sql.js, SQLite compiled to WebAssembly with the wasm inside its script (so it loads from file://
# too), opens a census database in the page, which loads it only then. npm installs the version
# of web/vendor's lock into DIR/.npm (each package checked against the lock's hash, no install
# script run), again only when the lock changes.
if ! command -v npm >/dev/null 2>&1; then
    echo "build-web.sh: npm not found: install Debian's npm (scripts/install-deps.sh web)" >&2
    exit 1
fi
vendor=$out/.npm
if ! cmp -s "$root/web/vendor/package-lock.json" "$vendor/package-lock.json" ||
        [ ! -f "$vendor/node_modules/sql.js/dist/sql-wasm-inline.js" ]; then
    rm -rf "$vendor"
    mkdir -p "$vendor"
    cp "$root/web/vendor/package.json" "$root/web/vendor/package-lock.json" "$vendor/"
    (cd "$vendor" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >&2
fi
cp "$vendor/node_modules/sql.js/dist/sql-wasm-inline.js" "$out/sql-wasm.js"
cp "$vendor/node_modules/sql.js/LICENSE" "$out/sql-wasm.LICENSE"

# The atlas worker starts from a blob of its whole source (a module, engine.js and its own code),
# since a page opened from file:// may not start a worker from a file.
python3 - "$out" <<'EOF'
import json, pathlib, sys
out = pathlib.Path(sys.argv[1])
for flavour in ("simd", "scalar"):
    source = "\n".join((out / name).read_text() for name in (f"vexilant_{flavour}.js", "engine.js", "atlas_worker.js"))
    text = ("// SPDX-License-Identifier: MIT\n// The atlas worker's whole source, for a blob worker.\n"
            f"window.VEXILANT_WORKER_SOURCE_{flavour.upper()} = {json.dumps(source)};\n")
    (out / f"worker_source_{flavour}.js").write_text(text)
EOF
echo "build-web.sh: the page is $out/index.html"
