#!/usr/bin/env bash
# End-to-end test of the viewer on Wayland (weston's headless backend) and of its start-up messages.
# SPDX-License-Identifier: MIT
#
# usage: test_wayland.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# VEXILANT_WESTON_MODULE: the test module tests/e2e/weston/key_press_module.c, built by CMake.
#
# Weston's headless backend has no input devices and no screen, so what the viewer does is read
# from weston's protocol log (the "proto" log scope: every request a client sends, such as
# xdg_toplevel.set_title), its picture from weston-screenshooter (allowed with --debug; pixman
# renders the output), and the Q key is typed through the test module's seat, which weston
# delivers to the focused window as a keyboard's key.
source "$(dirname "$0")/lib.sh"

viewer=$(realpath "${1:?usage: test_wayland.sh VEXILANT VEXILANT_RENDER}")
render=$(realpath "${2:?usage: test_wayland.sh VEXILANT VEXILANT_RENDER}")
module=${VEXILANT_WESTON_MODULE:-}
e2e_setup
e2e_require_tools weston weston-screenshooter convert identify python3 grep
cd "$E2E_DIR" || e2e_fail "cannot enter $E2E_DIR"
START_TIMEOUT=90  # the sanitized build starts several times slower

# ---- start-up messages: what is missing is named, never Qt's "Reinstalling the application" ----
no_reinstall_advice() {  # stderr log
    ! grep -q -i "reinstall" "$1"
}
expect_refusal() {  # label, expected text in stderr, environment assignments...
    local label=$1 expected=$2
    shift 2
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$viewer" \
        </dev/null >"$E2E_DIR/$label.out.log" 2>"$E2E_DIR/$label.err.log"
    local status=$?
    [ "$status" -eq 1 ] || e2e_fail "$label: exit code $status, expected 1"
    grep -q -F "$expected" "$E2E_DIR/$label.err.log" ||
        e2e_fail "$label: stderr does not say \"$expected\": $(cat "$E2E_DIR/$label.err.log")"
    no_reinstall_advice "$E2E_DIR/$label.err.log" || e2e_fail "$label: Qt's reinstall advice is shown"
    e2e_pass "$label: exit 1, \"$expected\""
}
expect_refusal no-display "neither DISPLAY nor WAYLAND_DISPLAY is set"
expect_refusal no-compositor "no Wayland compositor at \"vexilant-none\"" WAYLAND_DISPLAY=vexilant-none
expect_refusal wayland-chosen "no Wayland compositor at \"wayland-0\"" QT_QPA_PLATFORM=wayland
# Both of Qt's plugins tried and failing: each named with what it lacks.
expect_refusal both-fail "cannot open the X11 display \":65000\"" QT_QPA_PLATFORM="wayland;xcb" \
    WAYLAND_DISPLAY=vexilant-none DISPLAY=:65000
grep -q -F "no Wayland compositor at \"vexilant-none\"" "$E2E_DIR/both-fail.err.log" ||
    e2e_fail "both-fail: the Wayland side is not named: $(cat "$E2E_DIR/both-fail.err.log")"

# ---- the viewer under weston ----
[ -n "$module" ] && [ -f "$module" ] ||
    e2e_fail "the weston test module was not built (configure found no libweston-10; scripts/install-deps.sh test installs libweston-10-dev)"
socket=vexilant-e2e
log=$E2E_DIR/weston.log
e2e_start weston weston --backend=headless-backend.so --use-pixman --debug --socket="$socket" \
    --idle-time=0 --no-config --modules="$module" --logger-scopes=log,proto --log="$log"
weston_pid=$E2E_PID
e2e_wait_for 30 grep -q "key_press_module: seat ready" "$log" ||
    e2e_fail "weston did not start with the test seat within 30 s"
e2e_wait_for 10 test -S "$XDG_RUNTIME_DIR/$socket" || e2e_fail "weston's socket did not appear"
e2e_pass "weston headless on $socket (pid $weston_pid)"

# Qt picks Wayland by itself when WAYLAND_DISPLAY is set; no X display is there to fall back on.
# In the sanitized build leaks are not checked here: Qt's Wayland plugin leaves libwayland-client
# proxies and a buffer of a module it has unloaded at exit (no frame of ours in either); the X11
# tests check the program's own leaks.
ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0 WAYLAND_DISPLAY=$socket \
    e2e_start viewer env -u DISPLAY "$viewer"
viewer_pid=$E2E_PID
# The requests of the viewer, the one client that sets a title: "proto" lines name the client.
requests() { grep -a 'rq xdg_toplevel@' "$log"; }
# The whole list is read before it is searched: grep -q would stop early, and the first grep's
# SIGPIPE would fail the pipeline under pipefail.
requested() { [[ "$(requests)" == *"$1"* ]]; }
e2e_wait_for "$START_TIMEOUT" requested 'set_title("63")' ||
    e2e_fail "the viewer did not set the title 63 within $START_TIMEOUT s ($(requests | tail -n 3))"
e2e_pass "the viewer grew 63 generations and set the title \"63\""
requested 'set_app_id("io.github.vexilant.Vexilant")' ||
    e2e_fail "the app id is not io.github.vexilant.Vexilant: $(requests | grep set_app_id)"
e2e_pass "app id io.github.vexilant.Vexilant"
kill -0 "$viewer_pid" 2>/dev/null || e2e_fail "the viewer ended on its own"

# The window shows the picture of generation 63, pixel for pixel, somewhere on weston's output.
"$render" -g 63 -o "$E2E_DIR/expected.bmp" >/dev/null 2>"$E2E_DIR/render.err.log" || e2e_fail "vexilant-render failed"
convert "$E2E_DIR/expected.bmp" -depth 8 "rgb:$E2E_DIR/expected.rgb" || e2e_fail "convert expected.bmp"
# The picture is inside a window of the screenshot: its rows as a run of whole rows of the screen.
picture_shown() {
    rm -f "$E2E_DIR"/wayland-screenshot-*.png
    (cd "$E2E_DIR" && WAYLAND_DISPLAY=$socket weston-screenshooter) >/dev/null 2>&1 || return 1
    local shot
    shot=$(ls "$E2E_DIR"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] || return 1
    convert "$shot" -alpha off -depth 8 "rgb:$E2E_DIR/screen.rgb" || return 1
    python3 - "$E2E_DIR/screen.rgb" "$(identify -format %w "$shot")" "$E2E_DIR/expected.rgb" 127 <<'PY'
import sys
screen = open(sys.argv[1], "rb").read()
width = int(sys.argv[2])
picture = open(sys.argv[3], "rb").read()
n = int(sys.argv[4])
rows = [picture[y * n * 3:(y + 1) * n * 3] for y in range(n)]
stride = width * 3
for y in range(len(screen) // stride - n + 1):
    line = screen[y * stride:(y + 1) * stride]
    x = line.find(rows[0])
    while x >= 0:
        if x % 3 == 0 and all(screen[(y + r) * stride + x:(y + r) * stride + x + n * 3] == rows[r] for r in range(n)):
            sys.exit(0)
        x = line.find(rows[0], x + 1)
sys.exit(1)
PY
}
e2e_wait_for 30 picture_shown || e2e_fail "the screenshot does not show the picture of generation 63"
e2e_pass "the window shows the picture of generation 63, pixel for pixel"

# The key goes to the window that has the keyboard; weston's shell gives it on mapping.
e2e_wait_for 20 grep -a -q 'ev wl_keyboard@[0-9]*\.enter(' "$log" ||
    e2e_fail "the viewer's window never got the keyboard focus"
kill -USR2 "$weston_pid"
e2e_wait_for 10 grep -a -q 'ev wl_keyboard@[0-9]*\.key([0-9]*, [0-9]*, 16, 1)' "$log" ||
    e2e_fail "weston did not deliver the key Q to the viewer"
e2e_wait_exit "$viewer_pid" 30 "Q under weston"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "the viewer ended with exit code $E2E_EXIT after Q, expected 0"
e2e_pass "Q ends the viewer with exit code 0"

# A runtime folder others may enter makes the viewer keep Qt's files in a private folder of its
# own, which Qt then takes for XDG_RUNTIME_DIR: the compositor is still found where it is.
shared_runtime=$E2E_DIR/shared-runtime
mkdir -p "$shared_runtime" && chmod 755 "$shared_runtime"
ln -s "$XDG_RUNTIME_DIR/$socket" "$shared_runtime/$socket"
titles_63() { requests | grep -c -F 'set_title("63")'; }
before=$(titles_63)
keys_before=$(grep -a -c 'ev wl_keyboard@[0-9]*\.key([0-9]*, [0-9]*, 16, 1)' "$log")
# The first viewer had the focus: the key is pressed once the second one has it.
enters() { grep -a -c 'ev wl_keyboard@[0-9]*\.enter(' "$log"; }
enters_before=$(enters)
ASAN_OPTIONS=${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0 XDG_RUNTIME_DIR=$shared_runtime \
    WAYLAND_DISPLAY=$socket e2e_start viewer-shared env -u DISPLAY "$viewer"
viewer_pid=$E2E_PID
more_titles() { [ "$(titles_63)" -gt "$before" ]; }
e2e_wait_for "$START_TIMEOUT" more_titles ||
    e2e_fail "with a shared runtime folder the viewer did not reach the compositor: $(tail -n 3 "$E2E_DIR/viewer-shared.err.log")"
e2e_pass "with a runtime folder others may enter, the viewer still reaches the compositor"
more_keys() { [ "$(grep -a -c 'ev wl_keyboard@[0-9]*\.key([0-9]*, [0-9]*, 16, 1)' "$log")" -gt "$keys_before" ]; }
more_enters() { [ "$(enters)" -gt "$enters_before" ]; }
e2e_wait_for 20 more_enters || e2e_fail "the second viewer got no keyboard focus"
kill -USR2 "$weston_pid"
e2e_wait_for 10 more_keys || e2e_fail "weston did not deliver Q to the second viewer"
e2e_wait_exit "$viewer_pid" 30 "Q under weston, shared runtime folder"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "the second viewer ended with exit code $E2E_EXIT after Q"
e2e_pass "Q ends it with exit code 0"
