#!/usr/bin/env bash
# A monkey tester of the real viewer under a private Xvfb: random keys with modifiers, clicks and
# drags (the rule bar included), window resizes and random answers to the dialogs, with a hang
# probe every few actions. A manual tool, not part of ctest.
#
# usage: scripts/monkey.sh [-s SIZE] [-d SECONDS | -n ACTIONS] [--seed N] [-k K] [-t SECONDS] [--gdb] VEXILANT
#
# It fails (exit 1, printing the seed and the last 50 actions, keeping the viewer's stderr in the
# temporary folder) when the viewer ends by a signal, ends with a non-zero code, ends with 0 though
# no key that quits was sent, misses a hang probe, or writes, renames or removes a file outside
# the temporary folder (its file calls are traced with strace; --gdb runs it under gdb instead,
# for a backtrace, and drops that check). The same --seed sends the same actions; the viewer's
# timing still varies from run to run.
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/../tests/e2e/lib.sh"
source "$(dirname "$0")/../tests/e2e/lib_input.sh"
# shellcheck disable=SC2034  # read by lib.sh's cleanup
E2E_MEASUREMENT=1       # the summary is its own; lib.sh's count of checks would say nothing

usage() {
    cat <<EOF
usage: $0 [options] VEXILANT
  -s, --size N           cells across (default 255)
  -d, --duration SECONDS how long to send actions (default 120)
  -n, --actions N        send N actions instead of running for a duration
      --seed N           the random seed (default: a fresh one, printed)
  -k, --probe-every K    a hang probe every K actions (default 20)
  -t, --probe-timeout S  seconds the viewer has to answer a probe (default 30)
      --gdb              run the viewer under gdb (a backtrace on a crash; no file-call trace)
  -h, --help             this text
EOF
}

size=255 duration=120 action_limit=0 probe_every=20 probe_timeout=30 use_gdb=0
seed=$(( $(od -An -N4 -tu4 /dev/urandom) % 2147483647 ))
options=$(getopt -o s:d:n:k:t:h -l size:,duration:,actions:,seed:,probe-every:,probe-timeout:,gdb,help \
    -n monkey.sh -- "$@") || { usage >&2; exit 2; }
eval set -- "$options"
while true; do
    case "$1" in
        -s|--size) size=$2; shift 2 ;;
        -d|--duration) duration=$2; shift 2 ;;
        -n|--actions) action_limit=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        -k|--probe-every) probe_every=$2; shift 2 ;;
        -t|--probe-timeout) probe_timeout=$2; shift 2 ;;
        --gdb) use_gdb=1; shift ;;
        -h|--help) usage; exit 0 ;;
        --) shift; break ;;
    esac
done
[ "$#" -eq 1 ] || { usage >&2; exit 2; }
for number in "$size" "$duration" "$action_limit" "$seed" "$probe_every" "$probe_timeout"; do
    [[ "$number" =~ ^[0-9]+$ ]] || { echo "monkey.sh: \"$number\" is not a whole number" >&2; exit 2; }
done
[ "$size" -ge 1 ] && [ "$probe_every" -ge 1 ] && [ "$probe_timeout" -ge 1 ] ||
    { echo "monkey.sh: size, probe interval and probe timeout must be at least 1" >&2; exit 2; }
viewer=$(realpath "$1") && [ -x "$viewer" ] || { echo "monkey.sh: cannot run \"$1\"" >&2; exit 2; }

e2e_setup
tools=(xdotool xwininfo xdpyinfo xclip timeout)
if [ "$use_gdb" = 1 ]; then tools+=(gdb); else tools+=(strace /usr/bin/python3); fi
e2e_require_tools "${tools[@]}"
e2e_start_xvfb
work=$E2E_DIR/work      # the viewer's working folder
out=$E2E_DIR/out        # where the answers to the save dialog point
mkdir -p "$work" "$out/sub" "$out/readonly"
chmod 555 "$out/readonly"
cd "$work" || e2e_fail "cannot enter $work"

RANDOM=$seed
START_TIMEOUT=180       # 2047 cells grow 1023 generations before the first title
DIALOG_TIMEOUT=15
cells=$(( size | 1 ))

# ---- the action log: the last 50 are printed when the run fails ----
actions=()
action_count=0 probes=0 starts=0 dialogs=0 quits=0
last_quit_key=-100      # the action number of the last key that may end the viewer with 0
started_at=$(date +%s)
note() {  # description
    actions+=("$action_count: $*")
    echo "$action_count: $*" >>"$E2E_DIR/actions.txt"
}
report_failure() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        echo "[$E2E_NAME] seed $seed, size $size, $action_count actions, $probes probes" >&2
        echo "[$E2E_NAME] the last actions:" >&2
        local first=$(( ${#actions[@]} > 50 ? ${#actions[@]} - 50 : 0 ))
        printf '  %s\n' "${actions[@]:first}" >&2
        echo "[$E2E_NAME] the viewer's stderr: $E2E_DIR/viewer$starts.err.log" >&2
        echo "[$E2E_NAME] rerun: $0 -s $size --seed $seed -n $action_count $viewer" >&2
    fi
    (exit "$status")
    e2e_cleanup
}
trap report_failure EXIT

# A number from 0 to n - 1 in R. Not a $(...): a subshell's $RANDOM would not advance ours.
rand() { R=$(( (RANDOM << 15 | RANDOM) % $1 )); }
pick() { rand $#; shift "$R"; P=$1; }

# ---- the viewer, its window and its dialogs ----
wrapper_pid="" viewer_pid="" window=""
start_viewer() {
    starts=$(( starts + 1 ))
    local command=("$viewer" -s "$size")
    if [ "$use_gdb" = 1 ]; then
        command=(gdb -q -batch -ex run -ex bt -ex 'thread apply all bt' --args "${command[@]}")
    else
        # Every call that could make, change or remove a file, as the viewer made it.
        # shellcheck disable=SC2054  # the commas belong to strace's list of calls
        command=(strace -f -qq -y --seccomp-bpf -e signal=none -e status=successful
                 -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,truncate,chdir,fchdir
                 -o "$E2E_DIR/files$starts.txt" "${command[@]}")
    fi
    e2e_start "viewer$starts" "${command[@]}"
    wrapper_pid=$E2E_PID
    e2e_find_window "$(( cells / 2 ))" "$START_TIMEOUT"
    window=$E2E_WINDOW
    # The window's own word for its process: strace and gdb start helpers of their own.
    viewer_pid=$(xdotool getwindowpid "$window" 2>/dev/null)
    [ -n "$viewer_pid" ] || e2e_fail "the viewer's window $window names no process"
    note "start $starts: viewer pid $viewer_pid, window $window"
}
# The viewer's shown windows other than its main one (dialogs, message boxes, their pop-ups).
dialogs_shown() {
    xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | grep -vx "$window"
}
dialog_appears() { [ -n "$(dialogs_shown)" ]; }
all_dialogs_gone() { [ -z "$(dialogs_shown)" ]; }

# Focus as lib_input's input_focus gives it, but a refusal is the caller's to judge.
try_focus() {  # window id
    e2e_focused "$1" && return 0
    xdotool windowfocus "$1" 2>>"$E2E_DIR/xdotool.txt"
    e2e_wait_for 5 e2e_focused "$1"
}

# A key to the focused window, released once more as lib.sh's e2e_key does.
send_key() {  # key
    xdotool key "$1" 2>>"$E2E_DIR/xdotool.txt"
    xdotool keyup "$1" 2>>"$E2E_DIR/xdotool.txt"
}

caps_lock=0             # the server keeps Caps Lock's state; typed paths need it off
caps_off() {
    [ "$caps_lock" = 1 ] || return 0
    send_key Caps_Lock
    caps_lock=0
}

# A name to answer the save dialog with: always inside the temporary folder, in the forms the
# viewer tells apart, and a few it must refuse (a missing folder, a read-only one).
pick_path() {
    rand 1000
    local name="m$R"
    pick .bmp .png .PNG .rle "" .txt
    name+=$P
    pick "$out" "$out" "$out/sub" "$out/readonly" "$out/missing" "$work"
    P="$P/$name"
}

# Answers the focused dialog (or the newest one): a path and Return, or Escape; others may also
# get a plain Return. Returns 1 when the dialogs cannot be closed at all.
handle_dialog() {
    local list target title
    list=$(dialogs_shown)
    [ -n "$list" ] || return 0
    target=$(xdotool getwindowfocus 2>/dev/null)
    grep -qx "$target" <<<"$list" || target=$(tail -n 1 <<<"$list")
    title=$(e2e_window_title "$target")
    dialogs=$(( dialogs + 1 ))
    if ! try_focus "$target"; then
        note "dialog $target \"$title\": cannot take the focus"
        return 0
    fi
    rand 3
    if [ "$R" -eq 0 ]; then
        note "dialog $target \"$title\": Escape"
        send_key Escape
    elif [ "$R" -eq 1 ] || [ "$title" = "Export BMP" ]; then
        caps_off
        pick_path
        note "dialog $target \"$title\": type $P, Return"
        # A question box may close on a letter of the path; the rest then goes elsewhere.
        input_type "$target" "$P"
        e2e_focused "$target" && send_key Return
        case "$P" in *[qQ]*) last_quit_key=$action_count ;; esac
    else
        note "dialog $target \"$title\": Return"
        send_key Return
    fi
    e2e_wait_for 3 input_window_gone "$target"
    return 0
}

# Closes every dialog, by the monkey's answers first and Escape in the end; 1 if they stay.
close_dialogs() {
    local _
    for _ in 1 2 3 4 5 6; do
        all_dialogs_gone && return 0
        viewer_running || return 0
        handle_dialog
    done
    for _ in 1 2 3 4 5 6; do
        all_dialogs_gone && return 0
        viewer_running || return 0
        local target
        target=$(dialogs_shown | tail -n 1)
        try_focus "$target" && send_key Escape
        note "close dialog $target: Escape"
        e2e_wait_for "$DIALOG_TIMEOUT" input_window_gone "$target"
    done
    all_dialogs_gone
}

# What X knows of the viewer's windows and the focus, for a probe that failed.
describe_windows() {
    local id
    echo "[$E2E_NAME] focus: $(xdotool getwindowfocus 2>&1); the viewer's windows:" >&2
    for id in $(xdotool search --pid "$viewer_pid" 2>/dev/null); do
        echo "  $id \"$(e2e_window_title "$id")\" $(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Map State: *//p')" >&2
    done
}

viewer_running() { ! e2e_process_gone "$wrapper_pid"; }

# ---- the hang probe: Ctrl+C, then the clipboard's list of forms, answered by the viewer ----
clipboard_is_viewers() {
    timeout 5 xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png
}
probe() {
    probes=$(( probes + 1 ))
    note "probe $probes"
    local deadline=$(( $(date +%s) + probe_timeout ))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        viewer_running || return 0
        # A dialog opened by an earlier key would take the Ctrl+C; a hung viewer keeps it open.
        close_dialogs || continue
        try_focus "$window" || continue
        send_key ctrl+c
        e2e_wait_for 5 clipboard_is_viewers && return 0
    done
    viewer_running || return 0
    describe_windows
    if [ "$use_gdb" = 1 ]; then  # gdb stops the viewer on SIGINT and prints where each thread is
        kill -INT "$viewer_pid" 2>/dev/null
        e2e_wait_gone "$wrapper_pid" 60
    fi
    e2e_fail "probe $probes: the viewer did not answer within $probe_timeout s (title \"$(e2e_window_title "$window")\", dialogs: $(dialogs_shown | tr '\n' ' '))"
}

# ---- the random actions ----
plain_keys=(a b c d e f g h i j k l m n o p r s t u v w x y z
            0 1 2 3 4 5 6 7 8 9 Return space BackSpace Tab grave Delete Insert Home End Prior Next
            KP_Add KP_Subtract KP_Multiply KP_Divide KP_Decimal KP_Enter
            Left Right Up Down Left Right Up Down
            F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12)
modifiers=("" "" "" "" "" "" "" "" "" "" ctrl+ ctrl+ shift+ shift+ alt+ ctrl+shift+ super+ shift+alt+)
dialog_keys=(w b v c h F1)

random_key() {
    local key
    rand 200
    if [ "$R" -lt 2 ]; then key=q
    elif [ "$R" -lt 4 ]; then key=Escape
    elif [ "$R" -lt 6 ]; then key=Caps_Lock
    elif [ "$R" -lt 24 ]; then pick "${dialog_keys[@]}"; key=$P
    else pick "${plain_keys[@]}"; key=$P
    fi
    pick "${modifiers[@]}"
    local chord="$P$key"
    try_focus "$window" || { note "key $chord: the window cannot take the focus"; return; }
    note "key $chord"
    send_key "$chord"
    case "$chord" in
        *q|*Escape|*alt+F4) last_quit_key=$action_count ;;  # Alt+F4 is the close command
        *Caps_Lock) caps_lock=$(( 1 - caps_lock )) ;;
    esac
    # A key that opens a dialog: let it show before the next action, so no click lands in it.
    case " ${dialog_keys[*]} " in *" $key "*) e2e_wait_for 3 dialog_appears ;; esac
}

random_pointer() {
    e2e_geometry "$window" || { note "pointer: no geometry"; return; }
    local w=$E2E_W h=$E2E_H x y x2 y2 button
    rand "$w"; x=$R
    rand 5
    if [ "$R" -lt 2 ]; then  # the bottom rows: the rule bar when it is shown
        rand "$(( h < 40 ? h : 40 ))"; y=$(( h - 1 - R ))
    else
        rand "$h"; y=$R
    fi
    pick 1 1 1 3 3 2 4 5; button=$P
    rand 4
    if [ "$R" -eq 0 ] && [ "$button" -le 3 ]; then
        rand "$w"; x2=$R
        rand "$h"; y2=$R
        note "drag $button ($x,$y)-($x2,$y2) in ${w}x${h}"
        xdotool mousemove --window "$window" "$x" "$y" mousedown "$button" \
            mousemove --window "$window" "$x2" "$y2" mouseup "$button" 2>>"$E2E_DIR/xdotool.txt"
    else
        note "click $button ($x,$y) in ${w}x${h}"
        xdotool mousemove --window "$window" "$x" "$y" click "$button" 2>>"$E2E_DIR/xdotool.txt"
    fi
}

random_resize() {
    local w h
    rand 4
    if [ "$R" -eq 0 ]; then
        w=$cells h=$cells
    else
        rand "$(( cells * 2 ))"; w=$(( R + 1 ))
        rand "$(( cells * 2 ))"; h=$(( R + 1 ))
    fi
    note "resize ${w}x${h}"
    xdotool windowsize "$window" "$w" "$h" 2>>"$E2E_DIR/xdotool.txt"
}

random_action() {
    viewer_running || return 0
    if dialog_appears; then handle_dialog; return; fi
    rand 100
    if [ "$R" -lt 70 ]; then random_key
    elif [ "$R" -lt 95 ]; then random_pointer
    else random_resize
    fi
}

# The viewer has ended: a quit key allows exit code 0, nothing allows any other end.
judge_exit() {
    wait "$wrapper_pid"
    local status=$?
    if [ "$use_gdb" = 1 ]; then
        local log=$E2E_DIR/viewer$starts.out.log
        if grep -q 'received signal' "$log"; then
            e2e_fail "the viewer crashed: $(grep -m1 'received signal' "$log") (backtrace in $log)"
        fi
        status=$(sed -n 's/.*exited with code \([0-9]*\).*/\1/p' "$log" | tail -n 1)
        status=$(( 10#${status:-0} ))
    fi
    if [ "$status" -gt 128 ]; then
        e2e_fail "the viewer was ended by signal $(( status - 128 )) ($(kill -l $(( status - 128 )) 2>/dev/null))"
    elif [ "$status" -ne 0 ]; then
        e2e_fail "the viewer exited with code $status"
    elif [ $(( action_count - last_quit_key )) -gt 10 ]; then
        e2e_fail "the viewer exited with code 0 though no key that quits was sent in the last 10 actions"
    fi
    quits=$(( quits + 1 ))
    note "the viewer quit with code 0"
}

# Files the viewer made, changed or removed outside the temporary folder, from strace's record.
check_files() {
    [ "$use_gdb" = 1 ] && return 0
    local trace outside
    for trace in "$E2E_DIR"/files*.txt; do
        [ -f "$trace" ] || continue
        outside=$(/usr/bin/python3 - "$trace" "$E2E_DIR" "$work" <<'EOF'
import os, re, sys
trace, root, cwd = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
writes = re.compile(r'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC')
for line in open(trace, errors="replace"):
    m = re.match(r'\d+\s+(\w+)\((.*)\)\s+=\s+(\S+)', line)
    if not m:
        continue
    call, args, result = m.groups()
    if call in ("chdir", "fchdir"):
        print("changed folder: " + line.strip())
        continue
    if call in ("open", "openat", "creat"):
        if call != "creat" and not writes.search(args):
            continue
        fd = re.match(r'\d+<(.*)>$', result)
        paths = [fd.group(1)] if fd else []
    else:
        # The path arguments, each after its folder when the call takes one (*at, -y shows it).
        paths = []
        for dirfd, text in re.findall(r'(?:\w+<([^>]*)>,\s*)?"((?:[^"\\]|\\.)*)"', args):
            paths.append(os.path.join(dirfd or cwd, text))
    for path in paths:
        real = os.path.normpath(path)
        if real == root or real.startswith(root + "/") or real.startswith(("/dev/", "/proc/")):
            continue
        print(call + " " + real)
EOF
) || e2e_fail "cannot read the file-call trace $trace"
        [ -z "$outside" ] || e2e_fail "the viewer touched files outside $E2E_DIR: $(sort -u <<<"$outside" | head -n 20)"
    done
}

# ---- the run ----
echo "[$E2E_NAME] seed $seed, size $size, $([ "$action_limit" -gt 0 ] && echo "$action_limit actions" || echo "$duration s"), probe every $probe_every actions"
start_viewer
deadline=$(( started_at + duration ))
while true; do
    if [ "$action_limit" -gt 0 ]; then
        [ "$action_count" -lt "$action_limit" ] || break
    else
        [ "$(date +%s)" -lt "$deadline" ] || break
    fi
    action_count=$(( action_count + 1 ))
    random_action
    if ! viewer_running; then
        judge_exit
        check_files
        start_viewer
        continue
    fi
    if [ $(( action_count % probe_every )) -eq 0 ]; then
        probe
        viewer_running || { judge_exit; check_files; start_viewer; }
    fi
done
# The last word: the viewer still answers, then quits cleanly on Q once the dialogs are closed.
probe
if viewer_running; then
    close_dialogs || e2e_fail "the dialogs did not close at the end"
    try_focus "$window" && send_key q
    last_quit_key=$action_count
    note "final Q"
    e2e_wait_gone "$wrapper_pid" 30 || e2e_fail "the viewer did not quit within 30 s of Q"
fi
judge_exit
check_files
echo "[$E2E_NAME] done: $action_count actions, $probes probes, $dialogs dialog answers, $((starts)) starts ($quits quits), $(( $(date +%s) - started_at )) s, seed $seed, size $size"
