#!/usr/bin/env bash
# End-to-end test of the vexilant-render binary: file sizes, help, refused options, failed writes.
#
# usage: test_renderer.sh VEXILANT VEXILANT_RENDER   (as ctest passes them; the viewer is unused)
# SPDX-License-Identifier: MIT
source "$(dirname "$0")/lib.sh"

e2e_begin "$@"

# Runs the renderer with stdout and stderr in files; sets RC.
run_render() {
    "$render" "$@" </dev/null >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log"
    RC=$?
}
stdout_text() { cat "$E2E_DIR/render.out.log"; }
stderr_text() { cat "$E2E_DIR/render.err.log"; }
# The names in the work folder, one per line, hidden ones included (the temporary files are).
folder_listing() { (cd "$1" && ls -A | LC_ALL=C sort); }

expect_bmp() {  # file, size, description
    [ -f "$1" ] || e2e_fail "$3: $1 was not written"
    local size
    size=$(stat -c %s "$1")
    [ "$size" -eq "$2" ] || e2e_fail "$3: $1 has $size bytes, expected $2"
    [ "$(head -c 2 "$1")" = "BM" ] || e2e_fail "$3: $1 does not start with \"BM\""
    # The size field of the file header (bytes 2-5, little-endian) agrees with the file.
    local field
    field=$(od -An -tu4 -j2 -N4 "$1" | tr -d ' ')
    [ "$field" -eq "$2" ] || e2e_fail "$3: the header says $field bytes, the file has $2"
    e2e_pass "$3: $1, $2 bytes, starts with BM"
}

# ---- pictures ----
run_render -o x.bmp
[ "$RC" -eq 0 ] || e2e_fail "-o x.bmp exited $RC: $(stderr_text)"
expect_bmp x.bmp 16318 "default grid (127)"

run_render -s 255 -o big.bmp
[ "$RC" -eq 0 ] || e2e_fail "-s 255 exited $RC: $(stderr_text)"
expect_bmp big.bmp 65342 "-s 255"

# Without -o the picture goes to out.bmp in the current folder.
run_render -g 3
[ "$RC" -eq 0 ] || e2e_fail "-g 3 exited $RC: $(stderr_text)"
expect_bmp out.bmp 16318 "no -o"

# The same options give the same bytes, and another rule a different picture.
run_render -o again.bmp
cmp -s x.bmp again.bmp || e2e_fail "two runs with the same options wrote different files"
run_render -r 1357 -o other.bmp
cmp -s x.bmp other.bmp && e2e_fail "-r 1357 wrote the same picture as the default rule 12359"
e2e_pass "the same options give the same file, another rule another picture"
rm -f x.bmp big.bmp out.bmp again.bmp other.bmp

# ---- help ----
run_render -h
[ "$RC" -eq 0 ] || e2e_fail "-h exited $RC, expected 0"
stdout_text | grep -q 'usage: vexilant-render' || e2e_fail "-h did not print the usage on stdout"
stdout_text | grep -q -- '-g, --generations=COUNT' || e2e_fail "-h usage does not name -g"
[ -z "$(folder_listing "$work")" ] || e2e_fail "-h wrote files: $(folder_listing "$work")"
e2e_pass "-h exits 0 with the usage on stdout and writes nothing"
run_render --version
[ "$RC" -eq 0 ] && [ "$(stdout_text)" = "vexilant-render ${VEXILANT_VERSION:?the version comes from CMake}" ] ||
    e2e_fail "--version: exit $RC, printed \"$(stdout_text)\""
e2e_pass "--version prints the version"

# ---- argv as given: spaces stay in names, "--" ends the options, long names ----
run_render --size=31 --generations 4 -o "with space.png"
[ "$RC" -eq 0 ] && [ -f "with space.png" ] || e2e_fail "a name with a space: exit $RC, files: $(folder_listing "$work")"
[ -z "$(stdout_text)" ] || e2e_fail "rendering printed on stdout: $(stdout_text)"
rm -f "with space.png"
run_render -s 31 -o x.bmp -- -r
[ "$RC" -eq 1 ] && stderr_text | grep -qF "extra operand '-r'" || e2e_fail "after --, -r was not an operand: $(stderr_text)"
e2e_pass "names keep their spaces, -- ends the options, nothing on stdout"

# ---- VEXILANT_THREADS: read as -j reads its value; a value that does not read is named ----
run_render -s 31 -g 3 -j 1 -o reference.bmp
for value in junk -1 1025 4x; do
    VEXILANT_THREADS=$value run_render -s 31 -g 3 -o threads.bmp
    [ "$RC" -eq 0 ] && cmp -s threads.bmp reference.bmp ||
        e2e_fail "VEXILANT_THREADS=$value: exit $RC or another picture"
    stderr_text | grep -qF "warning: VEXILANT_THREADS is not used: invalid thread count \"$value\"" ||
        e2e_fail "VEXILANT_THREADS=$value gave no warning naming it: $(stderr_text)"
done
VEXILANT_THREADS=3 run_render -s 31 -g 3 -o threads.bmp
[ "$RC" -eq 0 ] && [ -z "$(stderr_text)" ] || e2e_fail "VEXILANT_THREADS=3: exit $RC, stderr $(stderr_text)"
rm -f threads.bmp reference.bmp
e2e_pass "a VEXILANT_THREADS that does not read is named in a warning; one that does is used quietly"

# ---- under an address-space limit: the memory message and exit 1, never an abort ----
# A sweep of limits around what a pattern of the largest grid needs (the octants, the text; no
# picture). A sanitized build cannot run under such a limit at all.
if command -v prlimit >/dev/null && ! e2e_sanitized "$render"; then
    for limit in 1200 2000 2400 3200; do
        prlimit --as=$(( limit << 20 )) "$render" -q -s 32767 -g 1 -o limited.rle </dev/null \
            >"$E2E_DIR/render.out.log" 2>"$E2E_DIR/render.err.log"
        RC=$?
        case $RC in
            0) [ -s limited.rle ] || e2e_fail "--as ${limit} MiB: exit 0 without the pattern" ;;
            1) stderr_text | grep -q "memory" || e2e_fail "--as ${limit} MiB: exit 1 without a memory message: $(stderr_text)"
               [ ! -e limited.rle ] || e2e_fail "--as ${limit} MiB: refused, yet limited.rle was written" ;;
            *) e2e_fail "--as ${limit} MiB: exit $RC: $(stderr_text)" ;;
        esac
        [ -z "$(folder_listing "$work" | grep -v '^limited.rle$')" ] || e2e_fail "--as ${limit} MiB left $(folder_listing "$work")"
        rm -f limited.rle
    done
    e2e_pass "a pattern of the largest grid under address-space limits: written, or refused for memory"
fi

# ---- refused options: exit 1, a message on stderr, no file ----
refused_cases=(
    "-Z|unknown letter"
    "-o x.bmp -Z|unknown letter after a valid option"
    "--bogus -o x.bmp|unknown long option"
    "-g 1x -o x.bmp|a number with trailing junk"
    "-r abc -o x.bmp|a rule that is no rule"
    "-x 18446744073709551616 -o x.bmp|a seed beyond 64 bits"
    "x.bmp|an operand"
    "-s -5 -o x.bmp|negative size"
    "-s 40001 -o x.bmp|size above the largest grid"
    "-g -1 -o x.bmp|negative generation count"
    "-o|-o without a file name"
)
for entry in "${refused_cases[@]}"; do
    arguments=${entry%%|*}
    what=${entry#*|}
    # shellcheck disable=SC2086  # the case's words are the arguments
    run_render $arguments
    [ "$RC" -eq 1 ] || e2e_fail "$what ($arguments): exit code $RC, expected 1"
    [ -n "$(stderr_text)" ] || e2e_fail "$what ($arguments): no message on stderr"
    stderr_text | grep -q 'vexilant-render' || e2e_fail "$what ($arguments): the message does not name the program: $(stderr_text)"
    [ -z "$(folder_listing "$work")" ] || e2e_fail "$what ($arguments): files appeared: $(folder_listing "$work")"
    e2e_pass "$what ($arguments): exit 1, \"$(head -n 1 "$E2E_DIR/render.err.log")\""
done

# ---- unwritable output paths: exit 1, a message, nothing left behind ----
mkdir "$work/taken"        # a folder where the file should go: the final rename fails
echo "keep" >"$work/plain" # a file used as if it were a folder
before=$(folder_listing "$work")
unwritable_cases=(
    "$work/missing/x.bmp|a folder that does not exist"
    "$work/taken|a path that is a folder"
    "$work/plain/x.bmp|a path below a plain file"
)
for entry in "${unwritable_cases[@]}"; do
    path=${entry%%|*}
    what=${entry#*|}
    run_render -o "$path"
    [ "$RC" -eq 1 ] || e2e_fail "$what: exit code $RC, expected 1"
    stderr_text | grep -qF "$path" || e2e_fail "$what: the message does not name the path: $(stderr_text)"
    [ "$(folder_listing "$work")" = "$before" ] ||
        e2e_fail "$what: the folder changed: $(folder_listing "$work" | tr '\n' ' ')"
    [ -z "$(ls -A "$work/taken")" ] || e2e_fail "$what: files appeared in $work/taken"
    e2e_pass "$what: exit 1, no temporary file left"
done
[ "$(cat "$work/plain")" = "keep" ] || e2e_fail "the plain file was changed"

# An existing picture is replaced whole by a new one.
run_render -s 255 -o "$work/pic.bmp"
run_render -o "$work/pic.bmp"
[ "$RC" -eq 0 ] || e2e_fail "overwriting exited $RC: $(stderr_text)"
expect_bmp "$work/pic.bmp" 16318 "overwriting a larger picture"

# A pattern from standard input, and one gzip-compressed under any name, read as the plain file.
"$render" -s 21 -r 1357 -g 6 -o "$work/p.rle" || e2e_fail "writing p.rle failed"
gzip -c "$work/p.rle" > "$work/p.data"
"$render" --pattern - -o "$work/stdin.rle" < "$work/p.rle" 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "--pattern - failed: $(stderr_text)"
"$render" --pattern "$work/p.data" -o "$work/gzip.rle" 2>"$E2E_DIR/render.err.log" ||
    e2e_fail "a gzip-compressed pattern failed: $(stderr_text)"
cmp -s "$work/p.rle" "$work/stdin.rle" || e2e_fail "--pattern - did not read the pattern as it is"
cmp -s "$work/p.rle" "$work/gzip.rle" || e2e_fail "the gzip-compressed pattern was not read as the plain one"
e2e_pass "--pattern reads standard input and gzip-compressed files"

# ---- SIGTERM during an in-place write, with the pool's threads running ----
# A hard-linked file is written in place. A signal sent to the process may be taken by any of its
# threads; whichever takes it, the file is written whole first, and then the signal ends the
# renderer as it ends any program (exit status 143).
"$render" -s 4095 -x 1 -g 1 -j 4 -o "$work/whole.bmp" || e2e_fail "vexilant-render -s 4095 failed"
printf 'hello world' >"$work/linked.bmp"
ln "$work/linked.bmp" "$work/linked-too.bmp"
"$render" -s 4095 -x 1 -g 1 -j 4 -o "$work/linked.bmp" 2>"$E2E_DIR/render.err.log" &
writer=$!
# Polled without pause: the file first changes size when the write begins, some milliseconds
# before it ends.
deadline=$(( $(date +%s) + 60 ))
while [ "$(stat -c %s "$work/linked.bmp")" -eq 11 ] && ! e2e_process_gone "$writer"; do
    [ "$(date +%s)" -lt "$deadline" ] || e2e_fail "the in-place write did not begin within 60 s"
done
kill -TERM "$writer"
wait "$writer"
RC=$?
cmp -s "$work/linked.bmp" "$work/whole.bmp" ||
    e2e_fail "SIGTERM during the in-place write left $(stat -c %s "$work/linked.bmp") bytes that are not the picture"
[ "$RC" -eq 143 ] || [ "$RC" -eq 0 ] || e2e_fail "SIGTERM during the in-place write: exit status $RC, expected 143"
e2e_pass "SIGTERM during an in-place write with -j 4: the picture whole, then exit status $RC"
