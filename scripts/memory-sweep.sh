#!/usr/bin/env bash
# The viewer's memory test at a large size with a fine sweep of address-space limits, too heavy
# for CI on two cores (each start at 16383 takes seconds and gigabytes).
#
# usage: scripts/memory-sweep.sh [BUILD_FOLDER] [N]   (defaults: build, the normal build of scripts/test.sh, and 16383)
# SPDX-License-Identifier: MIT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
export VEXILANT_MEMORY_N=${2:-16383}
export VEXILANT_MEMORY_STEPS=${VEXILANT_MEMORY_STEPS:-"960 980 990 1000 1010 1020 1040 1070 1100 1150 1250"}
exec bash "$root/tests/e2e/test_viewer_memory.sh" "$build/vexilant" "$build/vexilant-render"
