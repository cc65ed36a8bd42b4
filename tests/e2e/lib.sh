# Shared helpers of the end-to-end tests: a private Xvfb, a private home, bounded waits, cleanup.
#
# Sourced by tests/e2e/test_*.sh (bash). Every wait polls a condition up to a timeout in seconds;
# nothing sleeps a fixed time. e2e_setup installs an EXIT trap that ends the programs started with
# e2e_start and the Xvfb of e2e_start_xvfb, by their process ids, and removes the temporary folder
# (kept, and its path printed, when the test failed or E2E_KEEP=1).
# SPDX-License-Identifier: MIT

set -uo pipefail

E2E_NAME=$(basename "$0" .sh)
E2E_DIR=""          # the test's temporary folder
E2E_XVFB_PID=""
E2E_PIDS=()         # programs started with e2e_start, ended by the cleanup
E2E_FAILED=0
E2E_CHECKS=0        # checks that passed
E2E_MEASUREMENT=${E2E_MEASUREMENT:-0}  # 1: a measurement that uses these helpers, with no checks to report

e2e_log() { echo "[$E2E_NAME] $*"; }

# Ends the test with a failure message, after showing the logs of the programs it started.
e2e_fail() {
    E2E_FAILED=1
    echo "[$E2E_NAME] FAIL: $*" >&2
    local log
    for log in "$E2E_DIR"/*.log; do
        [ -s "$log" ] || continue
        echo "---- $(basename "$log") (last 40 lines) ----" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

e2e_pass() {  # description
    E2E_CHECKS=$(( E2E_CHECKS + 1 ))
    echo "[$E2E_NAME] ok: $*"
}

e2e_cleanup() {
    local status=$? pid
    for pid in "${E2E_PIDS[@]}"; do
        kill -0 "$pid" 2>/dev/null || continue
        kill -TERM "$pid" 2>/dev/null
        e2e_wait_gone "$pid" 5 || kill -KILL "$pid" 2>/dev/null
    done
    if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
        kill -TERM "$E2E_XVFB_PID" 2>/dev/null
        e2e_wait_gone "$E2E_XVFB_PID" 5 || kill -KILL "$E2E_XVFB_PID" 2>/dev/null
    fi
    [ "$status" -eq 0 ] || E2E_FAILED=1
    if [ -n "$E2E_DIR" ]; then
        if [ "$E2E_FAILED" -ne 0 ] || [ "${E2E_KEEP:-0}" = 1 ]; then
            echo "[$E2E_NAME] files kept in $E2E_DIR" >&2
        else
            rm -rf "$E2E_DIR"
        fi
    fi
    if [ "$status" -eq 0 ] && [ "$E2E_MEASUREMENT" != 1 ]; then
        echo "[$E2E_NAME] PASSED: $E2E_CHECKS checks"
    fi
    exit "$status"
}

# Polls "$@" every 50 ms until it succeeds or timeout seconds pass; returns 1 on timeout.
e2e_wait_for() {  # timeout, command...
    local timeout=$1
    shift
    local deadline=$(( $(date +%s%N) + timeout * 1000000000 ))
    while ! "$@" 2>/dev/null; do
        if [ "$(date +%s%N)" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.05
    done
    return 0
}

# Waits until process pid has ended (it may be a child or not); 1 on timeout.
e2e_wait_gone() {  # pid, timeout
    local pid=$1
    e2e_wait_for "$2" e2e_process_gone "$pid"
}
e2e_process_gone() {
    # A zombie child still answers kill -0; /proc tells it apart.
    ! kill -0 "$1" 2>/dev/null && return 0
    [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = "Z" ]
}

# A fresh temporary folder with a private home and XDG folders, and the cleanup trap.
e2e_setup() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vexilant-$E2E_NAME.XXXXXX") || {
        echo "[$E2E_NAME] cannot make a temporary folder" >&2
        exit 1
    }
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
    export HOME=$E2E_DIR/home
    export XDG_CONFIG_HOME=$E2E_DIR/config
    export XDG_RUNTIME_DIR=$E2E_DIR/runtime
    export XDG_CACHE_HOME=$E2E_DIR/cache
    export XDG_DATA_HOME=$E2E_DIR/data
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # A sanitized build run straight from ctest needs the leak suppressions that scripts/test.sh
    # sets; other builds ignore the variable.
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp}
    # No session bus and no desktop settings from the caller's session.
    unset DBUS_SESSION_BUS_ADDRESS XDG_SESSION_TYPE XDG_CURRENT_DESKTOP QT_QPA_PLATFORM \
          QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR \
          WAYLAND_DISPLAY
}

# The usual beginning of a test: the two programs ctest passes it, as absolute paths in viewer and
# render; e2e_setup; and the working folder $E2E_DIR/work, made and entered, in work.
# shellcheck disable=SC2034  # viewer, render and work are read by the tests
e2e_begin() {  # VEXILANT VEXILANT_RENDER (the test's arguments)
    local usage="usage: $E2E_NAME.sh VEXILANT VEXILANT_RENDER"
    viewer=$(realpath "${1:?$usage}") && render=$(realpath "${2:?$usage}") || exit 2
    e2e_setup
    work=$E2E_DIR/work
    mkdir -p "$work"
    cd "$work" || e2e_fail "cannot enter $work"
}

# Whether a program is built with a sanitizer. grep -c reads ldd's whole output: with pipefail, a
# grep -q that stops at the first match can leave ldd dying of SIGPIPE and the test believing no.
e2e_sanitized() {  # program
    [ "$(ldd "$1" 2>&1 | grep -cE 'lib(a|t)san')" -gt 0 ]
}

e2e_require_tools() {  # command names
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            e2e_fail "the tool \"$tool\" is missing (scripts/install-deps.sh test installs it)"
    done
}

# Starts a private Xvfb on a display number it picks itself (-displayfd), reachable only through
# the local socket and only with the cookie in $XAUTHORITY. Exports DISPLAY and XAUTHORITY.
# The screen is 1280x1024 unless a size WxH is given.
e2e_start_xvfb() {  # [screen size]
    local size=${1:-1280x1024}
    e2e_require_tools Xvfb xauth
    local cookie fd number
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # The server takes every cookie in its file whatever display it names; the client's file
    # needs the real number, known only once the server has said it.
    : >"$E2E_DIR/xvfb.auth"
    : >"$E2E_DIR/client.auth"
    xauth -q -f "$E2E_DIR/xvfb.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" ||
        e2e_fail "xauth could not write the server's cookie"
    : >"$E2E_DIR/display"
    exec {fd}>"$E2E_DIR/display"
    Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp -auth "$E2E_DIR/xvfb.auth" \
        -noreset >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    exec {fd}>&-
    if ! e2e_wait_for 30 grep -q '^[0-9][0-9]*$' "$E2E_DIR/display"; then
        e2e_fail "Xvfb did not report a display within 30 s"
    fi
    number=$(head -n 1 "$E2E_DIR/display")
    export DISPLAY=:$number
    export XAUTHORITY=$E2E_DIR/client.auth
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" ||
        e2e_fail "xauth could not write the client's cookie"
    e2e_wait_for 10 xdpyinfo_ok || e2e_fail "cannot connect to Xvfb on $DISPLAY"
    e2e_log "Xvfb on $DISPLAY (pid $E2E_XVFB_PID)"
}
xdpyinfo_ok() { xdpyinfo >/dev/null 2>&1; }

# Starts a program in the background with its output in <label>.out.log and <label>.err.log;
# sets E2E_PID. Its stdin is /dev/null.
e2e_start() {  # label, program, arguments...
    local label=$1
    shift
    "$@" </dev/null >"$E2E_DIR/$label.out.log" 2>"$E2E_DIR/$label.err.log" &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

# Waits up to timeout seconds for the child pid to end; sets E2E_EXIT to its exit code.
e2e_wait_exit() {  # pid, timeout, description
    local pid=$1
    if ! e2e_wait_gone "$pid" "$2"; then
        e2e_fail "$3: the process $pid is still running after $2 s"
    fi
    wait "$pid"
    E2E_EXIT=$?
}

# Starts the viewer as label (the command may put a wrapper before it) to see it refuse at start-up:
# a box titled Vexilant within timeout seconds, a line of its stderr matching pattern (grep's basic
# regular expression), and exit code 1 within 20 s of Return in the box.
e2e_expect_refusal() {  # label, pattern, timeout, command...
    local label=$1 pattern=$2 timeout=$3 pid
    shift 3
    e2e_start "$label" "$@"
    pid=$E2E_PID
    e2e_find_window Vexilant "$timeout"
    grep -q -- "$pattern" "$E2E_DIR/$label.err.log" ||
        e2e_fail "$*: stderr does not say \"$pattern\": $(cat "$E2E_DIR/$label.err.log")"
    e2e_key "$E2E_WINDOW" Return
    e2e_wait_exit "$pid" 20 "$*: after Return in the box"
    [ "$E2E_EXIT" -eq 1 ] || e2e_fail "$*: exit code $E2E_EXIT, expected 1"
}

# The id of the first visible window whose title is exactly title; fails after timeout seconds.
e2e_find_window() {  # title, timeout
    local title=$1
    if ! e2e_wait_for "$2" e2e_window_exists "$title"; then
        e2e_fail "no window titled \"$title\" appeared within $2 s"
    fi
    E2E_WINDOW=$(xdotool search --onlyvisible --name "^$(e2e_regex_quote "$title")\$" | head -n 1)
}
e2e_window_exists() {
    [ -n "$(xdotool search --onlyvisible --name "^$(e2e_regex_quote "$1")\$" 2>/dev/null | head -n 1)" ]
}
e2e_regex_quote() { sed -e 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$1"; }

# The title of a window, as X has it now.
e2e_window_title() {  # window id
    xdotool getwindowname "$1" 2>/dev/null
}
e2e_title_is() {  # window id, title
    [ "$(e2e_window_title "$1")" = "$2" ]
}

# Whether window has the keyboard focus (with no window manager the program sets it itself).
e2e_focused() {  # window id
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

# Presses and releases key in window once it has the focus. xdotool sends a key to the focused
# window through XTEST, so the key really goes down on the server; when the press ends the program,
# the release finds no window, xdotool gives up, and the key would stay down, auto-repeating into
# the next client. So the key is released on the device once more, which is harmless when it is up.
e2e_key() {  # window id, key name
    e2e_wait_for 10 e2e_focused "$1" ||
        e2e_fail "window $1 did not get the keyboard focus within 10 s (it has $(xdotool getwindowfocus 2>&1))"
    xdotool key --window "$1" "$2" 2>>"$E2E_DIR/xdotool.txt"
    xdotool keyup "$2" 2>>"$E2E_DIR/xdotool.txt"
}

# Position and size of a window's area on the root window: sets E2E_X E2E_Y E2E_W E2E_H.
e2e_geometry() {  # window id
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    E2E_X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    E2E_Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    E2E_W=$(sed -n 's/^ *Width: *//p' <<<"$info")
    E2E_H=$(sed -n 's/^ *Height: *//p' <<<"$info")
    [ -n "$E2E_X" ] && [ -n "$E2E_Y" ] && [ -n "$E2E_W" ] && [ -n "$E2E_H" ]
}
e2e_size_is() {  # window id, width, height
    e2e_geometry "$1" && [ "$E2E_W" = "$2" ] && [ "$E2E_H" = "$3" ]
}

# Writes the pixels of a region of the screen as raw 8-bit RGB to file.
e2e_grab() {  # x, y, width, height, file
    import -silent -window root -crop "${3}x${4}+${1}+${2}" +repage -depth 8 "rgb:$5" 2>/dev/null &&
        [ "$(stat -c %s "$5")" -eq $(( $3 * $4 * 3 )) ]
}

# Writes an image file's pixels as raw 8-bit RGB.
e2e_image_rgb() {  # image file, output file
    convert "$1" -depth 8 "rgb:$2" 2>/dev/null
}

# The colour of pixel (x, y) of a raw RGB file of the given width, as RRGGBB.
e2e_rgb_at() {  # file, width, x, y
    od -An -tx1 -j $(( ( $4 * $2 + $3 ) * 3 )) -N3 "$1" | tr -d ' \n'
}
