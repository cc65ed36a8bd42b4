#!/usr/bin/env bash
# Builds Vexilant (Release, in build-release/) and starts the viewer with the given options.
#
# usage: scripts/run.sh [viewer options]     for example: scripts/run.sh -s 255 -r 1357
# Missing Debian packages are installed first (apt-get; through sudo when not root).
# VEXILANT_RELEASE_DIR chooses another build folder.
# SPDX-License-Identifier: MIT
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VEXILANT_RELEASE_DIR:-$root/build-release}

echo "run.sh: checking the Debian packages needed to build and run Vexilant"
bash "$root/scripts/install-deps.sh" build run

echo "run.sh: configuring a Release build in $build_dir"
mkdir -p "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$build_dir/configure.log" 2>&1 || {
    cat "$build_dir/configure.log" >&2
    echo "run.sh: configuring failed" >&2
    exit 1
}

# The programs and everything else cmake --install copies (man pages, libraries, the Python
# module), so that "cmake --install build-release" works after this; the tests are left out.
echo "run.sh: building vexilant, vexilant-render and the files they install with"
cmake --build "$build_dir" --target vexilant_install_files

echo "run.sh: starting $build_dir/vexilant $*"
exec "$build_dir/vexilant" "$@"
