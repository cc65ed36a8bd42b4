#!/usr/bin/env bash
# Installs the Debian packages Vexilant needs that are not installed yet.
#
# usage: scripts/install-deps.sh [build] [run] [test] [clean-root] [web]
#   build : compilers, CMake, Ninja, GoogleTest, Google Benchmark, Qt 6 headers, libFuzzer runtime
#   run   : what the viewer needs at run time beyond the build (Qt's X11 and Wayland platform plugins),
#           and Dask and matplotlib for python3 -m vexilant census and report
#   test  : the tools of the end-to-end tests (Xvfb, xdotool, ImageMagick, ...), bgolly (golly),
#           the documents' checks (Doxygen, sqlite3) and the format check (clang-format 14, git)
#   clean-root : debootstrap, for the package's install into a fresh Debian (VEXILANT_DEB_CLEAN_ROOT=1)
#   web   : emscripten for the web page's engine modules, node, npm and headless Chromium for its tests
# Without an argument build, run and test are installed.
#
# Only missing packages are installed: apt-get update runs once, and only when something is
# missing. As root apt-get runs directly, otherwise through sudo. Every name below exists in
# Debian 12 (bookworm).
# SPDX-License-Identifier: MIT
set -euo pipefail

build_packages=(cmake ninja-build g++ clang libgtest-dev libgmock-dev libbenchmark-dev
                qt6-base-dev libgl-dev libxcb1-dev libpng-dev libclang-rt-14-dev
                libgif-dev zlib1g-dev)
# The man pages (scdoc) and the Debian package (cpack's dependency scan: dpkg-shlibdeps, file).
build_packages+=(scdoc dpkg-dev file)
# The renderer's census tables (SQLite) and population plots (cairo).
build_packages+=(libsqlite3-dev libcairo2-dev)
run_packages=(qt6-qpa-plugins qt6-wayland)
test_packages=(xvfb xauth x11-utils xdotool imagemagick xclip qt6-qpa-plugins openbox golly)
# The installed tree's and the package's checkers, and the viewer under Wayland (weston headless,
# its test module).
test_packages+=(desktop-file-utils appstream man-db python3 weston libweston-10-dev pkg-config qt6-wayland
                lintian)
# The Python module (python/): pybind11 and numpy for Debian's python3, its tests (pytest) and
# its wheel (python3 -m build, setuptools, venv).
build_packages+=(pybind11-dev python3-pybind11 python3-dev python3-numpy python3-setuptools python3-wheel)
test_packages+=(python3-pytest python3-build python3-venv python3-pip binutils)
# The census's DataFrame form (vexilant.census(..., as_frame=True)), tested with and without it.
test_packages+=(python3-pandas)
# The viewer's monkey tester (scripts/monkey.sh): its record of file calls, its backtraces.
test_packages+=(strace gdb)
# The census on a Dask cluster (python3 -m vexilant census) and its report's pictures.
run_packages+=(python3-dask python3-distributed python3-matplotlib)
# The Python module's progress bars (progress=True draws tqdm's when it is there).
run_packages+=(python3-tqdm)
# The Python module's stubs checked by mypy's stubtest, and its example notebook run by nbconvert
# on an IPython kernel.
test_packages+=(python3-mypy jupyter-nbconvert python3-ipykernel)
# The documents' checks: the engine's reference (Doxygen), the README's sqlite3 example.
test_packages+=(doxygen sqlite3)
# The format stage: clang-format 14, the version .clang-format is written for, on the files git
# knows (a tree that came as a tarball has no git of its own).
test_packages+=(clang-format-14 git)
clean_root_packages=(debootstrap)
# The web page: Debian's emscripten builds the engine modules (giflib's source comes with apt-get
# source, dpkg-dev unpacking it); node, Chromium and its WebDriver with python3-selenium test them,
# python3-pil reads their GIFs, and npm installs the audits' axe-core and Lighthouse from a lock
# (Debian's npm only where no npm came with node).
web_packages=(emscripten nodejs chromium chromium-driver python3-selenium python3-pil dpkg-dev)
command -v npm >/dev/null 2>&1 || web_packages+=(npm)

if [ "$#" -eq 0 ]; then
    set -- build run test
fi

wanted=()
for group in "$@"; do
    case "$group" in
        build) wanted+=("${build_packages[@]}") ;;
        run) wanted+=("${run_packages[@]}") ;;
        test) wanted+=("${test_packages[@]}") ;;
        clean-root) wanted+=("${clean_root_packages[@]}") ;;
        web) wanted+=("${web_packages[@]}") ;;
        *)
            echo "install-deps.sh: unknown group \"$group\" (use build, run, test, clean-root or web)" >&2
            exit 2
            ;;
    esac
done

# A package counts as present only when dpkg reports it fully installed; a name dpkg does not
# know at all, or one left half-configured, is installed (again).
missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "installed" ]; then
        case " ${missing[*]-} " in
            *" $package "*) ;;
            *) missing+=("$package") ;;
        esac
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    echo "All needed Debian packages are installed."
    exit 0
fi

echo "Installing missing Debian packages: ${missing[*]}"

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-deps.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
    echo "install-deps.sh: run this script as root, or install sudo" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
# Wait for a dpkg lock held by another apt run instead of failing at once.
apt_options=(-o DPkg::Lock::Timeout=600)
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${apt_options[@]}" update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
echo "Installed: ${missing[*]}"
