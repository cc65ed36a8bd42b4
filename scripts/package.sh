#!/usr/bin/env bash
# Builds the Debian package vexilant_<version>_<arch>.deb: a Release build without tests, then cpack.
# SPDX-License-Identifier: MIT
#
# usage: scripts/package.sh [output folder]   (default: the build folder)
# The build folder is build-package/ (VEXILANT_PACKAGE_DIR moves it). It is configured with
# BUILD_TESTING=OFF, and GoogleTest and Google Benchmark are kept out of reach
# (CMAKE_DISABLE_FIND_PACKAGE_*), so the package never depends on them. The package's library
# dependencies come from the binaries (dpkg-shlibdeps). Prints the path of the .deb last.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VEXILANT_PACKAGE_DIR:-$root/build-package}
out_dir=${1:-$build_dir}
jobs=${VEXILANT_JOBS:-$(nproc)}

echo "package.sh: checking the Debian packages needed to build the package" >&2
bash "$root/scripts/install-deps.sh" build web >&2

mkdir -p "$build_dir" "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
# Debian's own compiler and linker flags, with every hardening feature (fortify, stack protector,
# read-only relocations bound at start, position-independent executables).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The web page installed with vexilant-web: built first, into the build folder.
VEXILANT_JOBS=$jobs bash "$root/scripts/build-web.sh" "$build_dir/web" >&2
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" \
    -DVEXILANT_QT=ON -DVEXILANT_SANITIZE=OFF -DVEXILANT_FUZZ=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    -DVEXILANT_WEB_PAGE="$build_dir/web" \
    >"$build_dir/configure.log" 2>&1 || {
    cat "$build_dir/configure.log" >&2
    echo "package.sh: configuring failed" >&2
    exit 1
}
cmake --build "$build_dir" --parallel "$jobs" >&2
rm -f "$build_dir"/vexilant_*.deb
(cd "$build_dir" && cpack -G DEB -B "$build_dir/cpack" >&2)
deb=$(ls "$build_dir"/cpack/vexilant_*.deb)
[ "$out_dir" = "$build_dir/cpack" ] || cp "$deb" "$out_dir/"
echo "$out_dir/$(basename "$deb")"
