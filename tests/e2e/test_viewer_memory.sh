#!/usr/bin/env bash
# End-to-end test of the viewer under Xvfb with and without an address-space limit (prlimit --as).
#
# usage: test_viewer_memory.sh VEXILANT VEXILANT_RENDER   (as ctest passes them)
# Without a limit: Ctrl+C is timed from the key to the clipboard's offer, and the clipboard's BMP,
# PNG and RLE text are the renderer's files for the same generation. Then, over a sweep of limits
# around the size's start-up need: the viewer either refuses at start-up with the memory message
# (exit 1) or keeps running through Ctrl+C and the clipboard's reads, W in each file form, the sheet
# and the stretched screen, answering the next key each time; it never ends by a signal, and
# leaves nothing in TMPDIR. VEXILANT_MEMORY_N (default 2047) and VEXILANT_MEMORY_STEPS (per mille
# of the need, default "970 1000 1030 1100 1250") set the size and the sweep; scripts/memory-sweep.sh
# runs it at 16383 with a finer sweep. W also writes the "Window as shown" file type once, at the
# tightest limit the viewer runs in, when VEXILANT_MEMORY_SHOWN is 1: by default up to the size
# 11585, as the check decodes the file with ImageMagick, whose default limits stop at 128 megapixels.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/lib_input.sh"

e2e_begin "$@"
e2e_require_tools xdotool xwininfo xdpyinfo xclip prlimit cmp timeout awk
e2e_start_xvfb

N=${VEXILANT_MEMORY_N:-2047}
STEPS=${VEXILANT_MEMORY_STEPS:-"970 1000 1030 1100 1250"}
CTRL_C_MS=${VEXILANT_CTRL_C_MS:-500}
SHOWN=${VEXILANT_MEMORY_SHOWN:-$(( N <= 11585 ))}
H=$(( N / 2 ))
PROBE_MIB=256           # a limit below any size's need here: its refusal gives the need
TIMEOUT=120             # start-up and the largest reads of a sanitized build at 16383
SAVE_TITLE="Export BMP"
mkdir -p "$E2E_DIR/out"
# No private runtime folder: the viewer makes its own under TMPDIR, which must go with it.
unset XDG_RUNTIME_DIR
export TMPDIR=$E2E_DIR/tmp

for form in bmp png rle; do
    "$render" -s "$N" -g "$H" -o "$E2E_DIR/expected.$form" >/dev/null 2>>"$E2E_DIR/render.err.log" ||
        e2e_fail "vexilant-render -s $N -g $H -o expected.$form failed"
done
if [ "$SHOWN" = 1 ]; then
    e2e_require_tools convert
    e2e_image_rgb "$E2E_DIR/expected.png" "$E2E_DIR/expected-png.rgb" || e2e_fail "convert cannot read expected.png"
fi

clip_read() {  # target, output file
    timeout 60 xclip -selection clipboard -t "$1" -o >"$2" 2>>"$E2E_DIR/xclip.txt"
}
clip_offers() {
    timeout 10 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/bmp
}
offered_or_said() { grep -q "not enough memory to copy" "$err" || clip_offers; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts the viewer (under prlimit when a limit is given); sets pid, and window once it shows its
# title, or refused=1 when it said the memory is short.
start_viewer() {  # label, limit or ""
    local label=$1 limit=$2
    rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
    if [ -n "$limit" ]; then
        e2e_start "$label" prlimit --as="$limit" "$viewer" -s "$N"
    else
        e2e_start "$label" "$viewer" -s "$N"
    fi
    pid=$E2E_PID
    err=$E2E_DIR/$label.err.log
    refused=0
    window=""
    e2e_wait_for "$TIMEOUT" started_or_refused || e2e_fail "$label: neither the title $H nor a refusal within $TIMEOUT s"
    if grep -q "needs about" "$err"; then
        refused=1
    else
        window=$(xdotool search --onlyvisible --name "^$H\$" | head -n 1)
    fi
}
started_or_refused() {
    grep -q "needs about" "$err" || e2e_window_exists "$H" || ! kill -0 "$pid"
}

# The viewer still answers keys: one more generation, whose count becomes the title.
answers() {  # label
    local before
    e2e_wait_for "$TIMEOUT" title_is_count || e2e_fail "$1: the title $(e2e_window_title "$window") is no count"
    before=$(e2e_window_title "$window")
    input_focus "$window"
    e2e_key "$window" space
    e2e_wait_for "$TIMEOUT" e2e_title_is "$window" $(( before + 1 )) ||
        e2e_fail "$1: the viewer did not answer a key (title $(e2e_window_title "$window"), alive: $(kill -0 "$pid" && echo yes || echo no))"
}
title_is_count() { [[ "$(e2e_window_title "$window")" =~ ^[0-9]+$ ]]; }

# Each form read from the clipboard is the renderer's file, or nothing with a note on stderr.
check_clipboard() {  # label, note required for a missing form (0 or 1 = may be missing)
    local label=$1 may_miss=$2 target form
    for target in image/bmp image/png UTF8_STRING; do
        case $target in image/bmp) form=bmp ;; image/png) form=png ;; *) form=rle ;; esac
        clip_read "$target" "$E2E_DIR/clip.$form" || e2e_fail "$label: xclip could not read $target"
        if [ -s "$E2E_DIR/clip.$form" ] || [ "$may_miss" = 0 ]; then
            cmp -s "$E2E_DIR/clip.$form" "$E2E_DIR/expected.$form" ||
                e2e_fail "$label: the clipboard's $target ($(stat -c %s "$E2E_DIR/clip.$form") bytes) is not the renderer's file"
        else
            grep -q "not enough memory" "$err" || e2e_fail "$label: $target came empty with no word on stderr"
        fi
    done
}

# W, a path typed into the save dialog: the file is the renderer's, or no file and a message box.
# The form "shown" is the "Window as shown" file type, into a .png name: an RGB PNG (the renderer's
# has a palette) of what the window shows, the picture alone, so of the renderer's PNG's pixels.
check_save() {  # label, form (bmp, png, rle or shown)
    local label=$1 form=$2 path=$E2E_DIR/out/$1.$2 box
    [ "$form" = shown ] && path=$E2E_DIR/out/$label-shown.png
    input_focus "$window"
    input_open_save_dialog "$window" "$SAVE_TITLE" "$TIMEOUT"
    [ "$form" = shown ] && input_choose_file_type "$INPUT_DIALOG" W
    input_choose_path "$INPUT_DIALOG" "$path"
    input_wait_closed "$INPUT_DIALOG" "$TIMEOUT" "$label: the save dialog after Return"
    e2e_wait_for "$TIMEOUT" saved_or_said "$path" "$form" ||
        e2e_fail "$label: W to $form neither wrote the file nor said why"
    if [ -f "$path" ]; then
        if [ "$form" = shown ]; then
            input_is_rgb_png "$path" || e2e_fail "$label: W as shown wrote no RGB PNG file"
            input_pixels_are "$path" "$E2E_DIR/expected-png.rgb" ||
                e2e_fail "$label: W as shown wrote a file whose pixels are not the renderer's"
        else
            cmp -s "$path" "$E2E_DIR/expected.$form" || e2e_fail "$label: W wrote a $form file unlike the renderer's"
        fi
        rm -f "$path"
    else
        box=$(xdotool search --onlyvisible --name '^Vexilant$' | head -n 1)
        input_focus "$box"
        e2e_key "$box" Return
        input_wait_closed "$box" "$TIMEOUT" "$label: the message box after a failed W"
    fi
}
# Whole once the size is the renderer's; the file as shown, whose size is its own, takes its name
# only once it is whole.
saved_or_said() {  # path, form
    if [ "$2" = shown ]; then
        [ -f "$1" ] || e2e_window_exists Vexilant
        return
    fi
    { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$(stat -c %s "${E2E_DIR}/expected.$2")" ]; } ||
        e2e_window_exists Vexilant
}

# The sheet (F11) and the stretched screen (Shift+F11), each left with Escape.
check_screens() {  # label
    local key
    for key in F11 shift+F11; do
        input_focus "$window"
        e2e_key "$window" "$key"
        e2e_wait_for "$TIMEOUT" e2e_size_is "$window" 1280 1024 || true  # a canvas it could not get keeps its size
        input_focus "$window"
        e2e_key "$window" Escape
        e2e_wait_for "$TIMEOUT" e2e_size_is "$window" "$N" "$N" ||
            e2e_fail "$1: after $key and Escape the window is not back at $N x $N"
    done
}

# Esc ends the viewer with 0, and its folder under TMPDIR goes with it.
check_end() {  # label
    input_focus "$window"
    e2e_key "$window" Escape
    e2e_wait_exit "$pid" "$TIMEOUT" "$1: Esc"
    [ "$E2E_EXIT" -eq 0 ] || e2e_fail "$1: the viewer ended with $E2E_EXIT, not 0"
    [ -z "$(ls -A "$TMPDIR")" ] || e2e_fail "$1: left in TMPDIR: $(ls -A "$TMPDIR")"
}

# ---- without a limit: Ctrl+C returns at once, and the clipboard holds the renderer's bytes ----
start_viewer free ""
[ "$refused" = 0 ] || e2e_fail "without a limit the viewer refused $N: $(cat "$err")"
input_focus "$window"
t0=$(now_ms)
e2e_key "$window" ctrl+c
e2e_wait_for 10 clip_offers || e2e_fail "Ctrl+C: the clipboard offers no image/bmp"
ctrl_c_ms=$(( $(now_ms) - t0 ))
e2e_log "Ctrl+C at $N: the clipboard's offer came $ctrl_c_ms ms after the key"
[ "$ctrl_c_ms" -lt "$CTRL_C_MS" ] || e2e_fail "Ctrl+C at $N took $ctrl_c_ms ms to answer, more than $CTRL_C_MS"
check_clipboard free 0
e2e_pass "Ctrl+C at $N answers in $ctrl_c_ms ms; the clipboard's BMP, PNG and RLE are the renderer's bytes"
# The start-up need: what the refusal at a limit far too small says, plus what was in use then.
mib_of() {  # "2.4 GiB" or "320 MiB" -> MiB
    awk '{ print ($2 == "GiB") ? int($1 * 1024) : int($1) }' <<<"$1"
}
check_end free
# A sanitizer reserves terabytes of address space for its shadow memory, so no limit here can
# stand for a machine's: the sanitized builds check the rest of the test alone.
if e2e_sanitized "$viewer"; then
    e2e_log "skipped: the sweep of address-space limits, the viewer being built with a sanitizer"
    exit 0
fi
probe=$E2E_DIR/probe.err.log
prlimit --as=$(( PROBE_MIB << 20 )) "$viewer" -s "$N" </dev/null >/dev/null 2>"$probe" &
probe_pid=$!
E2E_PIDS+=("$probe_pid")
e2e_wait_for "$TIMEOUT" grep -q "needs about" "$probe" || e2e_fail "at $PROBE_MIB MiB the viewer did not refuse $N: $(cat "$probe")"
kill -TERM "$probe_pid"
need=$(mib_of "$(sed -n 's/.*needs about \([0-9.]* [GM]iB\).*/\1/p' "$probe")")
available=$(mib_of "$(sed -n 's/.*only \([0-9.]* [GM]iB\) is.*/\1/p' "$probe")")
threshold=$(( need + PROBE_MIB - available ))
e2e_log "start-up need at $N: $need MiB, with what a start uses before the check about $threshold MiB"

# ---- the sweep: refused with the message, or running through everything ----
kinds=""
for per_mille in $STEPS; do
    limit=$(( threshold * per_mille / 1000 << 20 ))
    label=limit-$per_mille
    start_viewer "$label" "$limit"
    if [ "$refused" = 1 ]; then
        box=$(xdotool search --onlyvisible --name '^Vexilant$' | head -n 1)
        [ -n "$box" ] && { input_focus "$box"; e2e_key "$box" Return; }
        e2e_wait_exit "$pid" "$TIMEOUT" "$label: the refusal"
        [ "$E2E_EXIT" -eq 1 ] || e2e_fail "$label: the refusal ended with $E2E_EXIT, not 1"
        [ -z "$(ls -A "$TMPDIR")" ] || e2e_fail "$label: left in TMPDIR: $(ls -A "$TMPDIR")"
        kinds="$kinds $per_mille:refused"
        continue
    fi
    [ -n "$window" ] || e2e_fail "$label: the viewer ended at start-up with $(wait "$pid"; echo $?): $(tail -n 3 "$err")"
    input_focus "$window"
    e2e_key "$window" ctrl+c
    # A copy whose snapshot cannot be had does nothing and says so.
    e2e_wait_for 10 offered_or_said || e2e_fail "$label: after Ctrl+C neither an offer nor a word on stderr"
    clip_offers && check_clipboard "$label" 1
    forms="bmp png rle"
    # Once: each save as shown encodes the whole client area (1.7 s at 2047), and the snapshot it
    # takes at W is likeliest not to fit at the tightest limit.
    if [ "$SHOWN" = 1 ] && [[ "$kinds" != *shown* ]]; then
        forms="$forms shown"
    fi
    for form in $forms; do check_save "$label" "$form"; done
    check_screens "$label"
    answers "$label"
    check_end "$label"
    kinds="$kinds $per_mille:ran"
    [[ "$forms" == *shown* ]] && kinds="$kinds+shown"
done
e2e_pass "limits at${kinds} (per mille of $threshold MiB): each refused with the message or ran through Ctrl+C, the reads, W (+shown: also as shown), the screens and Esc; none ended by a signal, TMPDIR clean"
