#!/usr/bin/env bash
# End-to-end test of the real binaries against names that are not plain files, and of the honest
# limits: the renderer's -o - and -o on a FIFO, a device and a link to a pipe; the viewer's W on a
# FIFO through the real save dialog; the memory refusal of both under a lowered address-space
# limit; an X server that never answers; no runtime folder left when XDG_RUNTIME_DIR is unset; the
# X server ending under an open dialog.
#
# usage: test_file_targets.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"       # $work: the programs' working folder, where every target is made
e2e_require_tools xdotool xwininfo xdpyinfo cmp stat prlimit python3
e2e_start_xvfb

START_TIMEOUT=90
STEP_TIMEOUT=20
SAVE_TITLE="Export BMP"

"$render" -s 63 -o "$E2E_DIR/expected.bmp" 2>"$E2E_DIR/render.err.log" || e2e_fail "vexilant-render -s 63 failed"

# The node's kind, inode and mode, to show it is the same node after the write.
node_of() { stat -c '%F %i %a' "$1"; }

# ---- the renderer: -o -, a FIFO, a link to a pipe, a character device ----
"$render" -s 63 -o - 2>"$E2E_DIR/dash.err.log" | cmp -s - "$E2E_DIR/expected.bmp" ||
    e2e_fail "-o - does not pipe the picture: $(cat "$E2E_DIR/dash.err.log")"
e2e_pass "vexilant-render -o - writes the picture to the pipe and nothing else"

mkfifo fifo
before=$(node_of fifo)
cat fifo >"$E2E_DIR/from-fifo.bmp" &
reader=$!
"$render" -s 63 -o fifo 2>"$E2E_DIR/fifo.err.log" || e2e_fail "-o fifo failed: $(cat "$E2E_DIR/fifo.err.log")"
e2e_wait_gone "$reader" "$STEP_TIMEOUT" || e2e_fail "the FIFO's reader never saw the end"
cmp -s "$E2E_DIR/from-fifo.bmp" "$E2E_DIR/expected.bmp" || e2e_fail "the FIFO's reader got other bytes"
[ "$(node_of fifo)" = "$before" ] || e2e_fail "the FIFO was replaced: $before became $(node_of fifo)"
e2e_pass "vexilant-render -o fifo writes into the FIFO and keeps it ($before)"

# Pictures of several bands of rows and an animation are written as they are made: the same bytes
# down the pipe and into the FIFO as into a file.
"$render" -q -s 2049 -x 3 -g 2 -o "$E2E_DIR/banded.png" 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render -s 2049 failed: $(cat "$E2E_DIR/render.err.log")"
"$render" -q -s 2049 -x 3 -g 2 --format png -o - 2>"$E2E_DIR/dash.err.log" | cmp -s - "$E2E_DIR/banded.png" ||
    e2e_fail "-o - does not pipe the PNG of two bands: $(cat "$E2E_DIR/dash.err.log")"
"$render" -q -s 1025 -x 3 --frames 3 --scale 2 -o "$E2E_DIR/frames.gif" 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "vexilant-render --frames 3 failed: $(cat "$E2E_DIR/render.err.log")"
cat fifo >"$E2E_DIR/from-fifo.gif" &
reader=$!
"$render" -q -s 1025 -x 3 --frames 3 --scale 2 --format gif -o fifo 2>"$E2E_DIR/fifo.err.log" ||
    e2e_fail "--format gif -o fifo failed: $(cat "$E2E_DIR/fifo.err.log")"
e2e_wait_gone "$reader" "$STEP_TIMEOUT" || e2e_fail "the FIFO's reader never saw the end of the GIF"
cmp -s "$E2E_DIR/from-fifo.gif" "$E2E_DIR/frames.gif" || e2e_fail "the FIFO's reader got another GIF"
e2e_pass "a PNG of two bands down the pipe and a GIF into the FIFO are the bytes written to a file"

# /dev/stdout when standard output is a pipe, without naming a system path: a link to the fd.
ln -s /proc/self/fd/1 to-stdout
"$render" -s 63 -o to-stdout 2>"$E2E_DIR/link.err.log" | cmp -s - "$E2E_DIR/expected.bmp" ||
    e2e_fail "-o to a link to standard output: $(cat "$E2E_DIR/link.err.log")"
[ -L to-stdout ] || e2e_fail "the link to standard output was replaced"
e2e_pass "a link to standard output (as /dev/stdout is) sends the picture down the pipe; the link stays"

if mknod null c 1 3 2>/dev/null; then
    before=$(node_of null)
    "$render" -s 63 -o null 2>"$E2E_DIR/null.err.log" || e2e_fail "-o null failed: $(cat "$E2E_DIR/null.err.log")"
    [ "$(node_of null)" = "$before" ] && [ -c null ] || e2e_fail "the device was replaced: $(node_of null)"
    e2e_pass "vexilant-render -o on a character device (made here, as /dev/null) keeps the device"
else
    e2e_log "skipped the character device: mknod is not permitted here"
fi

# ---- memory refusal under a lowered address-space limit ----
# The renderer under an address-space limit refuses the size: exit code 1, the size, need and
# room on stderr, no file.
render_refuses() {  # limit in bytes, size, file, what the refusal shows, other arguments...
    local limit=$1 size=$2 file=$3 shows=$4 code
    shift 4
    prlimit --as="$limit" "$render" "$@" -s "$size" -o "$file" 2>"$E2E_DIR/memory.err.log"
    code=$?
    [ "$code" -eq 1 ] || e2e_fail "vexilant-render -s $size -o $file under $limit bytes: exit code $code, expected 1"
    grep -q "The grid size $size needs about .* of memory, but only .* is available" "$E2E_DIR/memory.err.log" ||
        e2e_fail "the renderer's refusal does not name the size, need and room: $(cat "$E2E_DIR/memory.err.log")"
    [ ! -e "$file" ] || e2e_fail "a refused render left $file"
    e2e_pass "vexilant-render $shows: $(cat "$E2E_DIR/memory.err.log")"
}

# A sanitized build reserves terabytes of address space and cannot start under any such limit.
if (prlimit --as=1000000000 "$render" -s 63 -o "$E2E_DIR/small.bmp" >/dev/null 2>&1) 2>/dev/null; then
    render_refuses 60000000 32767 big.bmp refuses
    # A pattern file is written as its text is made: a random fill at 8191, whose text of some 60 MB
    # would not fit beside the program under this limit, is written whole.
    prlimit --as=100000000 "$render" -j 1 -x 1 -g 0 -s 8191 -o big.rle 2>"$E2E_DIR/memory.err.log" ||
        e2e_fail "vexilant-render -s 8191 -o big.rle under 100 MB failed: $(cat "$E2E_DIR/memory.err.log")"
    [ "$(tail -c 2 big.rle)" = "!" ] && [ "$(stat -c %s big.rle)" -gt 50000000 ] ||
        e2e_fail "the pattern written under 100 MB is not whole ($(stat -c %s big.rle) bytes)"
    rm -f big.rle
    e2e_pass "vexilant-render writes a pattern file larger than the room its limit leaves"

    # Room for the grid but not for eight threads' stacks: the step runs on the threads that start.
    "$render" -s 1023 -o "$E2E_DIR/threads-free.bmp" 2>/dev/null || e2e_fail "vexilant-render -s 1023 failed"
    prlimit --as=60000000 "$render" -s 1023 -j 8 -o "$E2E_DIR/threads.bmp" 2>"$E2E_DIR/memory.err.log"
    code=$?
    [ "$code" -eq 0 ] || e2e_fail "vexilant-render -s 1023 -j 8 under 60 MB: exit code $code: $(cat "$E2E_DIR/memory.err.log")"
    cmp -s "$E2E_DIR/threads.bmp" "$E2E_DIR/threads-free.bmp" || e2e_fail "-j 8 under 60 MB drew another picture"
    e2e_pass "vexilant-render -j 8 with no room for eight thread stacks runs on fewer"

    e2e_expect_refusal memory 'The grid size 32767 needs about .* of memory, but only .* is available' \
        "$START_TIMEOUT" prlimit --as=3000000000 "$viewer" -s 32767
    e2e_pass "vexilant refuses in a box and on stderr: $(cat "$E2E_DIR/memory.err.log")"
else
    e2e_log "skipped the memory refusal: this build cannot run under an address-space limit"
fi

# ---- an X server that accepts the connection and never answers ----
python3 - "$E2E_DIR/silent.port" <<'EOF' &
import socket, sys, time
server = socket.socket()
for port in range(6100, 7000):
    try:
        server.bind(("127.0.0.1", port))
        break
    except OSError:
        pass
server.listen(4)
open(sys.argv[1], "w").write(str(port - 6000) + "\n")
time.sleep(60)
EOF
silent=$!
E2E_PIDS+=("$silent")
e2e_wait_for 10 test -s "$E2E_DIR/silent.port" || e2e_fail "the silent server did not start"
e2e_start silent env DISPLAY="127.0.0.1:$(cat "$E2E_DIR/silent.port")" "$viewer"
e2e_wait_exit "$E2E_PID" "$STEP_TIMEOUT" "the viewer against a silent X server"
[ "$E2E_EXIT" -eq 1 ] || e2e_fail "against a silent X server: exit code $E2E_EXIT, expected 1"
grep -q 'did not answer within' "$E2E_DIR/silent.err.log" ||
    e2e_fail "against a silent X server the message is: $(cat "$E2E_DIR/silent.err.log")"
kill "$silent" 2>/dev/null
e2e_pass "a silent X server: $(cat "$E2E_DIR/silent.err.log")"

# ---- W on a FIFO; XDG_RUNTIME_DIR unset, so the private folder must serve as Qt's ----
mkdir -p "$E2E_DIR/tmp"
before=$(node_of fifo)
e2e_start viewer env -u XDG_RUNTIME_DIR TMPDIR="$E2E_DIR/tmp" "$viewer" -s 63
viewer_pid=$E2E_PID
e2e_find_window 31 "$START_TIMEOUT"
window=$E2E_WINDOW
cat fifo >"$E2E_DIR/w-fifo.bmp" &
reader=$!
input_open_save_dialog "$window" "$SAVE_TITLE" "$STEP_TIMEOUT"
dialog=$INPUT_DIALOG
input_choose_path "$dialog" "$work/fifo"
# The FIFO exists, so the dialog asks before "replacing" it.
input_answer_question "$dialog" "$SAVE_TITLE" y "$STEP_TIMEOUT"
input_wait_closed "$dialog" "$STEP_TIMEOUT" "the save dialog after Yes"
e2e_wait_gone "$reader" "$STEP_TIMEOUT" || e2e_fail "W: the FIFO's reader never saw the end"
cmp -s "$E2E_DIR/w-fifo.bmp" "$E2E_DIR/expected.bmp" || e2e_fail "W: the FIFO's reader got other bytes"
[ "$(node_of fifo)" = "$before" ] || e2e_fail "W replaced the FIFO: $before became $(node_of fifo)"
e2e_pass "W on a FIFO writes the picture into it and keeps the FIFO ($before)"

input_focus "$window"
e2e_key "$window" Escape
e2e_wait_exit "$viewer_pid" "$STEP_TIMEOUT" "Esc"
[ "$E2E_EXIT" -eq 0 ] || e2e_fail "after Esc the viewer exited with code $E2E_EXIT"
[ -z "$(ls -A "$E2E_DIR/tmp")" ] || e2e_fail "left in TMPDIR: $(ls -A "$E2E_DIR/tmp")"
e2e_pass "with XDG_RUNTIME_DIR unset nothing is left in TMPDIR"

leftover=$(find "$work" -mindepth 1 ! -name fifo ! -name to-stdout ! -name null)
[ -z "$leftover" ] || e2e_fail "files appeared in the working folder: $leftover"
e2e_pass "no other file appeared beside the targets"

# ---- the X server ends while the save dialog is open (last: it takes the display away) ----
# Qt ends the program with exit code 1. In the sanitized build no leak may be reported: not of
# ours, nor of a library tests/lsan.supp does not name (fontconfig leaks here).
e2e_start dying "$viewer" -s 31
pid=$E2E_PID
e2e_find_window 15 "$START_TIMEOUT"
window=$E2E_WINDOW
input_open_save_dialog "$window" "$SAVE_TITLE" "$STEP_TIMEOUT"
kill -TERM "$E2E_XVFB_PID"
e2e_wait_exit "$pid" 60 "the viewer after its X server ended"
[ "$E2E_EXIT" -eq 1 ] ||
    e2e_fail "after the X server ended: exit code $E2E_EXIT, expected 1"
if grep -q 'ERROR: LeakSanitizer' "$E2E_DIR/dying.err.log"; then
    e2e_fail "after the X server ended a leak was reported: $(grep -m4 -A2 'leak of' "$E2E_DIR/dying.err.log")"
fi
e2e_pass "the X server ending under an open save dialog ends the viewer with exit code 1 and no leak report"
