#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there, as a desktop finds it.
# SPDX-License-Identifier: MIT
#
# usage: test_install_tree.sh BUILD_DIR SOURCE_DIR [with-viewer]
# Checks the exact file list, validates the .desktop file (desktop-file-validate), the metainfo
# (appstreamcli validate --no-net) and the man pages (man -l, with groff's warnings as errors),
# the icon sizes, and that the installed renderer runs. The grown 31 x 31 icon is compared with
# scripts/make_icon.py, which draws it independently of the core's step.
set -uo pipefail

build=$(realpath "${1:?usage: test_install_tree.sh BUILD_DIR SOURCE_DIR [with-viewer]}")
source_dir=$(realpath "${2:?usage: test_install_tree.sh BUILD_DIR SOURCE_DIR [with-viewer]}")
with_viewer=${3:-}
name=test_install_tree
source "$(dirname "$0")/../support/check_script.sh"
require_tools desktop-file-validate appstreamcli man python3 cmp
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
mkdir -p "$HOME"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    cat "$work/install.log"
    fail "cmake --install failed"
}
pass "cmake --install into a temporary prefix"

id=io.github.vexilant.Vexilant
expected=(bin/vexilant-render share/doc/vexilant/copyright share/doc/vexilant/changelog.gz
          share/man/man1/vexilant-render.1.gz)
if [ "$with_viewer" = with-viewer ]; then
    expected+=(bin/vexilant "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
               share/man/man1/vexilant.1.gz "share/icons/hicolor/scalable/apps/$id.svg")
    for size in 16 24 32 48 64 128 256 512; do
        expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
    done
fi
# The engine for other programs: its headers, the static and shared library, the CMake package and
# the pkg-config module, in the library folder GNUInstallDirs chose.
libdir=$(cd "$prefix" && find . -name libvexilant.a -printf '%h\n' | sed 's|^\./||')
[ -n "$libdir" ] || fail "the engine's static library is not installed"
version=$(sed -n 's/^project(vexilant VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
# The engine's public headers, the list the build installs (cmake/engine_install.cmake).
public_headers=$(sed -n 's/^VEXILANT_ENGINE_PUBLIC_HEADERS:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$public_headers" ] || fail "the build records no list of the engine's public headers"
IFS=';' read -r -a public_header_list <<<"$public_headers"
for header in "${public_header_list[@]}"; do expected+=("include/vexilant/$header"); done
expected+=("$libdir/libvexilant.a" "$libdir/libvexilant.so" "$libdir/libvexilant.so.${version%%.*}"
           "$libdir/libvexilant.so.$version" "$libdir/pkgconfig/vexilant.pc"
           "$libdir/cmake/Vexilant/VexilantConfig.cmake" "$libdir/cmake/Vexilant/VexilantConfigVersion.cmake"
           "$libdir/cmake/Vexilant/VexilantTargets.cmake")
# The Python package, when the build has the module (Debian's dist-packages under the prefix).
if grep -q '^VEXILANT_PYTHON_BUILT:INTERNAL=ON$' "$build/CMakeCache.txt"; then
    python_dir=lib/python3/dist-packages/vexilant
    suffix=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    expected+=("$python_dir/_vexilant$suffix" "$python_dir/__init__.py" "$python_dir/__init__.pyi"
               "$python_dir/_vexilant.pyi" "$python_dir/py.typed"
               "$python_dir/__main__.py" "$python_dir/census_command.py" "$python_dir/census_report.py"
               "$python_dir/census_table.py" "$python_dir/cluster_census.py")
    expected+=("$python_dir/_grid_protocols.py" "$python_dir/_progress.py")
fi
targets_of_build=$(cd "$prefix" && ls "$libdir"/cmake/Vexilant/VexilantTargets-*.cmake 2>/dev/null)
[ "$(echo "$targets_of_build" | wc -w)" = 1 ] || fail "expected one VexilantTargets-<build type>.cmake, found: $targets_of_build"
expected+=("$targets_of_build")
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed.txt"
diff -u "$work/expected.txt" "$work/installed.txt" || fail "the installed files differ from the list above"
pass "the installed files are exactly the ${#expected[@]} expected"

[ -x "$prefix/bin/vexilant-render" ] || fail "bin/vexilant-render is not executable"
"$prefix/bin/vexilant-render" -s 31 -g 15 -o "$work/r.bmp" >/dev/null 2>"$work/render.err" ||
    fail "the installed renderer failed: $(cat "$work/render.err")"
[ -s "$work/r.bmp" ] || fail "the installed renderer wrote nothing"
"$prefix/bin/vexilant-render" --version | grep -q -x "vexilant-render [0-9][0-9.]*" ||
    fail "the installed vexilant-render --version says: $("$prefix/bin/vexilant-render" --version 2>&1)"
pass "the installed vexilant-render runs"

# man -l renders the page; groff's warnings (bad macros, lines it cannot fit) count as failures.
for page in "$prefix"/share/man/man1/*.1.gz; do
    MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/page.err" || fail "man -l $page failed"
    [ ! -s "$work/page.err" ] || fail "man -l $(basename "$page") warns: $(cat "$work/page.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
        grep -q "^$section" "$work/page.txt" || fail "$(basename "$page") has no $section section"
    done
done
pass "man -l renders every page without a warning"

# Every option the renderer's --help lists is in its man page.
MANWIDTH=200 man -l "$prefix/share/man/man1/vexilant-render.1.gz" >"$work/render-page.txt" 2>/dev/null
"$prefix/bin/vexilant-render" --help >"$work/render-help.txt" || fail "vexilant-render --help failed"
options=$(grep -o -E '^ +(-[a-z0-9], )?--[a-z0-9-]+' "$work/render-help.txt" | grep -o -E -- '-[a-z0-9]+|--[a-z0-9-]+')
[ -n "$options" ] || fail "vexilant-render --help lists no option"
for option in $options; do
    grep -q -E -- "(^|[ ,])$option( |,|$)" "$work/render-page.txt" ||
        fail "vexilant-render.1 does not describe $option"
done
pass "vexilant-render.1 describes all $(wc -w <<<"$options") options of --help"

[ "$with_viewer" = with-viewer ] || { echo "[$name] PASSED: $checks checks"; exit 0; }

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the menu entry names another icon"
grep -qx "Exec=vexilant" "$prefix/share/applications/$id.desktop" || fail "the menu entry starts another program"
pass "desktop-file-validate accepts the menu entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 || {
    cat "$work/appstream.log"
    fail "appstreamcli validate --no-net"
}
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo does not launch the menu entry"
version=$("$prefix/bin/vexilant-render" --version | sed 's/^vexilant-render //')
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo has no release $version, the programs' version"
pass "appstreamcli validate --no-net accepts the metainfo; it names release $version"
[ "$(MANWIDTH=80 man -l "$prefix/share/man/man1/vexilant.1.gz" | grep -c "^KEYS AND MOUSE")" -gt 0 ] ||
    fail "vexilant.1 has no key table"
pass "vexilant.1 has the key table"

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for size in 16 24 32 48 64 128 256 512; do
    file=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
    [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is $(png_size "$file"), not ${size}x${size}"
done
pass "hicolor PNGs at 16 to 512 pixels"
svg=$prefix/share/icons/hicolor/scalable/apps/$id.svg
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" && grep -q '</svg>' "$svg" || fail "the SVG is cut short"
pass "scalable SVG"

python3 "$source_dir/scripts/make_icon.py" "$work/reference.bmp" || fail "scripts/make_icon.py failed"
cmp "$work/reference.bmp" "$build/generated/icons/main_icon.bmp" ||
    fail "the grown icon differs from scripts/make_icon.py's drawing"
pass "the icon grown by the core equals scripts/make_icon.py's independent drawing"
echo "[$name] PASSED: $checks checks"
