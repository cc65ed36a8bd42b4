# Shared by the check scripts that run outside the end-to-end helpers (the installed tree and the
# Debian package): a work folder that is removed when the check passes and kept, with its path
# printed, when it fails; fail, pass and the tools a check needs.
#
# Sourced by bash after name=<the check's name> is set. A check that mounts something in the work
# folder redefines check_before_cleanup to undo it.
# SPDX-License-Identifier: MIT

checks=0
work=$(mktemp -d "${TMPDIR:-/tmp}/vexilant-$name.XXXXXX") || exit 1

check_before_cleanup() { :; }
check_cleanup() {
    local status=$?
    check_before_cleanup
    if [ $status -eq 0 ]; then rm -rf "$work"; else echo "[$name] files kept in $work" >&2; fi
}
trap check_cleanup EXIT

fail() { echo "[$name] FAIL: $*" >&2; exit 1; }
pass() { checks=$(( checks + 1 )); echo "[$name] ok: $*"; }

# Fails unless every named command is on the PATH.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "the tool \"$tool\" is missing (scripts/install-deps.sh test installs it)"
    done
}
