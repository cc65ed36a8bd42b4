#!/usr/bin/env bash
# End-to-end test of the viewer's refusals under Xvfb: the help box and its exit codes, no display.
#
# usage: test_viewer_errors.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"
e2e_require_tools xdotool xdpyinfo
e2e_start_xvfb

HELP_TITLE="Vexilant ${VEXILANT_VERSION:?the version comes from CMake} Help"
# The sanitized build needs a while to bring up Qt.
BOX_TIMEOUT=60
EXIT_TIMEOUT=20

# ---- letters outside the option table: the help box, closed with Return, then the exit code ----
# Each case: arguments | exit code | the trace line puts writes for the option group.
help_cases=(
    "-S|1|S"
    "--|1|-"
    "-4|1|4"
    "-h|0|h"
    "-fm -q|1|q"
)
for entry in "${help_cases[@]}"; do
    IFS='|' read -r arguments want_exit want_trace <<<"$entry"
    # shellcheck disable=SC2086  # the case's words are the arguments
    e2e_start help "$viewer" $arguments
    pid=$E2E_PID
    e2e_find_window "$HELP_TITLE" "$BOX_TIMEOUT"
    box=$E2E_WINDOW
    # Nothing but the box: the main window is never made.
    e2e_window_exists Vexilant && e2e_fail "$arguments: a main window exists beside the help box"
    kill -0 "$pid" 2>/dev/null || e2e_fail "$arguments: the viewer ended while its help box was shown"
    e2e_key "$box" Return
    e2e_wait_exit "$pid" "$EXIT_TIMEOUT" "$arguments after Return in the help box"
    [ "$E2E_EXIT" -eq "$want_exit" ] ||
        e2e_fail "$arguments: exit code $E2E_EXIT, expected $want_exit"
    grep -qxF -- "$want_trace" "$E2E_DIR/help.out.log" ||
        e2e_fail "$arguments: stdout lacks the line \"$want_trace\": $(cat "$E2E_DIR/help.out.log")"
    e2e_pass "$arguments: the box \"$HELP_TITLE\" appears; after Return the exit code is $want_exit"
done

# ---- a grid size the program cannot use: the reason on stderr and in a box, then exit code 1 ----
for arguments in "-s -5" "-s 99999"; do
    # shellcheck disable=SC2086  # the case's words are the arguments
    e2e_expect_refusal size '[Gg]rid size' "$BOX_TIMEOUT" "$viewer" $arguments
    e2e_pass "$arguments: refused with \"$(head -n 1 "$E2E_DIR/size.err.log")\", exit code 1"
done

# ---- no display: a sentence about it on stderr, exit code 1, no abort and no core ----
# "refused" names the private Xvfb without its cookie, so the server turns the connection down.
ulimit -c unlimited 2>/dev/null || true
: >"$E2E_DIR/empty.auth"
no_display_cases=(unset empty refused)
for case_name in "${no_display_cases[@]}"; do
    case "$case_name" in
        unset) launch=(env -u DISPLAY -u WAYLAND_DISPLAY "$viewer") ;;
        empty) launch=(env -u WAYLAND_DISPLAY DISPLAY= "$viewer") ;;
        refused) launch=(env -u WAYLAND_DISPLAY XAUTHORITY="$E2E_DIR/empty.auth" "$viewer") ;;
    esac
    e2e_start nodisplay "${launch[@]}"
    pid=$E2E_PID
    e2e_wait_exit "$pid" "$EXIT_TIMEOUT" "DISPLAY $case_name"
    [ "$E2E_EXIT" -eq 1 ] || e2e_fail "DISPLAY $case_name: exit code $E2E_EXIT, expected 1 (above 128 is a signal)"
    grep -qi 'display' "$E2E_DIR/nodisplay.err.log" ||
        e2e_fail "DISPLAY $case_name: stderr does not mention the display: $(cat "$E2E_DIR/nodisplay.err.log")"
    cores=$(find "$work" -maxdepth 1 -name 'core*' 2>/dev/null)
    [ -z "$cores" ] || e2e_fail "DISPLAY $case_name: a core dump was written: $cores"
    e2e_pass "DISPLAY $case_name: exit 1 with \"$(grep -i -m1 display "$E2E_DIR/nodisplay.err.log")\""
done

# ---- nothing kept between runs ----
leftovers=$(find "$XDG_CONFIG_HOME" "$HOME/.config" -mindepth 1 2>/dev/null)
[ -z "$leftovers" ] || e2e_fail "files appeared under the configuration folders: $leftovers"
[ -z "$(ls -A "$work")" ] || e2e_fail "files appeared in the working folder: $(ls -A "$work")"
e2e_pass "no files under XDG_CONFIG_HOME, HOME/.config or the working folder"
