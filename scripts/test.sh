#!/usr/bin/env bash
# Builds Vexilant in seven ways and runs everything that tests them, in stages; exits non-zero on
# any failure.
#
# usage: scripts/test.sh [STAGE ...]     (scripts/test.sh --list names the stages)
# Without a STAGE every stage runs, in this order (CI's run). Named stages run in the same order;
# a stage that tests the normal build's programs (web, python, docs) builds build/ first when the
# ctest stage is not among them, and docs builds the page as the web stage does when build-web/
# has none.
#   ctest        build/ RelWithDebInfo (g++): the whole ctest suite (unit, Qt, end-to-end under Xvfb)
#   asan         build-asan/ -DVEXILANT_SANITIZE=ON (g++, ASan + UBSan + LSan): the leak
#                suppressions' check, then the whole ctest suite again
#   tsan         build-tsan/ -DVEXILANT_TSAN=ON -DVEXILANT_QT=OFF: the engine's tests (worker pool,
#                grids on several threads, threaded step and expansion) and the renderer's threaded
#                forms (the atlas with its PNG strips, a large still picture, an animation, a
#                census) under ThreadSanitizer
#   fuzz         build-fuzz/ clang, -DVEXILANT_FUZZ=ON -DVEXILANT_SANITIZE=ON -DVEXILANT_QT=OFF: every
#                fuzz/fuzz_*.cpp target for a bounded time on a fresh corpus
#   package      build-package/ Release, -DBUILD_TESTING=OFF: scripts/package.sh makes the .deb, and
#                tests/package/check_deb.sh checks it and installs it into a scratch root (dpkg
#                --root); with VEXILANT_DEB_CLEAN_ROOT=1 (root and network) also apt-get installs it
#                into a fresh Debian 12 made by debootstrap (tests/package/check_deb_clean_root.sh)
#   render-only  build-render-only/ -DVEXILANT_QT=OFF -DBUILD_TESTING=OFF: the renderer alone, installed
#   web          build-web/ scripts/build-web.sh: the page and its engine modules (emscripten),
#                checked in node and in headless Chromium against the renderer of build/
#   python       the Python module of build/ under pytest (python/tests), with Debian's
#                /usr/bin/python3; its census on Dask against a scheduler and workers the tests start
#                on 127.0.0.1; and the agreement of the renderer, the module and the page's engine of
#                build-web/ (in node) on one table of inputs
#   docs         tests/docs/check_docs.sh: every shell and Python block of the README run, the
#                README's pictures remade, the engine's reference (Doxygen, no warning), the Python
#                reference (every public name documented), the examples, the package's changelog
#   format       scripts/check-format.sh: the C++ files against .clang-format (reporting only while
#                VEXILANT_FORMAT_CHECK is 0, its default below)
# Missing Debian packages are installed first (apt-get; through sudo when not root).
#
# Environment: VEXILANT_BUILD_DIR, VEXILANT_ASAN_BUILD_DIR, VEXILANT_TSAN_BUILD_DIR,
# VEXILANT_FUZZ_BUILD_DIR, VEXILANT_PACKAGE_DIR, VEXILANT_RENDER_ONLY_DIR, VEXILANT_WEB_DIR move the build folders;
# VEXILANT_FUZZ_SECONDS is each fuzzer's time (default 30); VEXILANT_JOBS the parallelism
# (default: the CPUs this process may use); VEXILANT_FORMAT_CHECK=1 makes a formatting difference
# fail the format stage.
# SPDX-License-Identifier: MIT
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${VEXILANT_BUILD_DIR:-$root/build}
asan_dir=${VEXILANT_ASAN_BUILD_DIR:-$root/build-asan}
fuzz_dir=${VEXILANT_FUZZ_BUILD_DIR:-$root/build-fuzz}
tsan_dir=${VEXILANT_TSAN_BUILD_DIR:-$root/build-tsan}
package_dir=${VEXILANT_PACKAGE_DIR:-$root/build-package}
render_only_dir=${VEXILANT_RENDER_ONLY_DIR:-$root/build-render-only}
web_dir=${VEXILANT_WEB_DIR:-$root/build-web}
fuzz_seconds=${VEXILANT_FUZZ_SECONDS:-30}
jobs=${VEXILANT_JOBS:-$(nproc)}
# 0: the format stage reports the C++ files that differ from .clang-format; 1: they fail it.
format_check=${VEXILANT_FORMAT_CHECK:-0}

all_stages=(ctest asan tsan fuzz package render-only web python docs format)
case "${1:-}" in
    --list) printf '%s\n' "${all_stages[@]}"; exit 0 ;;
    -h|--help) sed -n '2,/^# SPDX/p' "$0" | sed -e 's/^# \{0,1\}//' -e '$d'; exit 0 ;;
esac
stages=("$@")
[ "${#stages[@]}" -eq 0 ] && stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
    case " ${all_stages[*]} " in
        *" $stage "*) ;;
        *) echo "test.sh: no stage \"$stage\" (the stages: ${all_stages[*]})" >&2; exit 2 ;;
    esac
done
selected() {  # stage: whether it runs
    case " ${stages[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac
}

summary=()      # one line per stage, printed at the end
failed_stages=0
total_passed=0  # ctest tests and fuzz targets, over all stages
total_failed=0

note() { echo; echo "==== test.sh: $* ===="; }

elapsed() {
    local s=$(( SECONDS - $1 ))
    printf '%dm%02ds' $(( s / 60 )) $(( s % 60 ))
}

stage_failed() {  # name, reason, start time
    summary+=("FAILED  $1: $2 ($(elapsed "$3"))")
    failed_stages=$(( failed_stages + 1 ))
}

# Configures and builds one tree; prints the configure log only when configuring fails.
configure_and_build() {  # build folder, then cmake arguments; targets in $build_targets
    local dir=$1
    shift
    mkdir -p "$dir"
    if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
        cat "$dir/configure.log"
        echo "test.sh: configuring $dir failed"
        return 1
    fi
    # shellcheck disable=SC2086  # the target list is a plain word list
    cmake --build "$dir" --parallel "$jobs" ${build_targets:+--target $build_targets}
}

# Runs the ctest suite of one tree and adds its counts to the totals.
run_ctest() {  # stage name, build folder, start time
    local name=$1 dir=$2 start=$3 log=$2/ctest.log status line passed failed all
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -z "$line" ]; then
        stage_failed "$name" "ctest found or ran no tests" "$start"
        return
    fi
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    all=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    passed=$(( all - failed ))
    total_passed=$(( total_passed + passed ))
    total_failed=$(( total_failed + failed ))
    if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$all" -eq 0 ]; then
        stage_failed "$name" "$passed of $all tests passed (ctest exit $status)" "$start"
    else
        summary+=("ok      $name: $all of $all tests passed ($(elapsed "$start"))")
    fi
}

# Builds one tree with the viewer and runs its whole ctest suite as one stage.
build_and_test() {  # stage name, build folder, value of VEXILANT_SANITIZE
    local name=$1 dir=$2 sanitize=$3 start=$SECONDS
    if configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILANT_SANITIZE="$sanitize" \
            -DVEXILANT_FUZZ=OFF -DVEXILANT_QT=ON; then
        note "ctest in $dir"
        run_ctest "$name ($dir)" "$dir" "$start"
    else
        stage_failed "$name ($dir)" "the build failed" "$start"
    fi
}

# ---- 1. normal build ----
stage_ctest() {
    note "normal build in $build_dir (RelWithDebInfo)"
    build_and_test "normal build" "$build_dir" OFF
}

# ---- 2. sanitized build ----
# Errors stop the process with a stack trace. Leaks are checked; the only ones suppressed are
# those of Qt's and fontconfig's own start-up, named in tests/lsan.supp.
stage_asan() {
    export ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:print_stacktrace=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0

    note "checking that tests/lsan.supp still lets a leak of our own through"
    start=$SECONDS
    if bash "$root/scripts/check-lsan-supp.sh" "$asan_dir/lsan-check"; then
        summary+=("ok      leak suppressions: leaks of our own still reported, foreign ones covered ($(elapsed "$start"))")
    else
        stage_failed "leak suppressions" "tests/lsan.supp hides a leak it must not hide" "$start"
    fi

    note "sanitized build in $asan_dir (ASan + UBSan + LSan)"
    build_and_test "sanitized build" "$asan_dir" ON
}

# ---- 2b. thread sanitizer ----
# The engine's tests drive the worker pool from every thread count, from nested and concurrent
# jobs and with several grids at once; the renderer's atlas, a large still picture and an
# animation run the pool's other users. The rest of the program runs on one thread.
stage_tsan() {
    note "thread-sanitizer build in $tsan_dir (the engine's tests, the renderer's threaded forms)"
    start=$SECONDS
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    tsan_renders=(
        "--atlas -s 63 -g 31 --rules 0-95 -j 4 -o $tsan_dir/tsan-atlas.png"
        "-s 1023 -g 20 -j 4 -o $tsan_dir/tsan-still.png"
        # An animation reads the rows of its frame and of the one before on the pool.
        "-s 1023 -x 2 --frames 3 -j 4 -o $tsan_dir/tsan-growth.gif"
        # The census hands its finished rows from the pool's threads to one table.
        "--census --rules 0-63 -s 31 --cycle-limit 2000 -j 4 -o $tsan_dir/tsan-census.csv"
    )
    tsan_renders_ok() {
        local words
        for words in "${tsan_renders[@]}"; do
            # shellcheck disable=SC2086  # each entry is a plain word list
            "$tsan_dir/vexilant-render" -q $words >>"$tsan_dir/tsan.log" 2>&1 || { echo "vexilant-render $words failed"; return 1; }
        done
    }
    if ! build_targets="vexilant_engine_tests vexilant-render" configure_and_build "$tsan_dir" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILANT_TSAN=ON -DVEXILANT_SANITIZE=OFF -DVEXILANT_FUZZ=OFF \
            -DVEXILANT_QT=OFF; then
        stage_failed "thread sanitizer ($tsan_dir)" "the build failed" "$start"
    elif "$tsan_dir/vexilant_engine_tests" >"$tsan_dir/tsan.log" 2>&1 && tsan_renders_ok; then
        count=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$tsan_dir/tsan.log")
        total_passed=$(( total_passed + ${count:-0} + ${#tsan_renders[@]} ))
        summary+=("ok      thread sanitizer ($tsan_dir): ${count:-?} engine tests and ${#tsan_renders[@]} threaded renders, no report ($(elapsed "$start"))")
    else
        tail -n 60 "$tsan_dir/tsan.log"
        total_failed=$(( total_failed + 1 ))
        stage_failed "thread sanitizer ($tsan_dir)" "an engine test or a render failed, or ThreadSanitizer reported (see $tsan_dir/tsan.log)" "$start"
    fi
    unset TSAN_OPTIONS
}

# ---- 3. fuzzing ----
stage_fuzz() {
    note "fuzz build in $fuzz_dir (clang, libFuzzer, ASan + UBSan)"
    start=$SECONDS
    fuzz_targets=()
    for source in "$root"/fuzz/fuzz_*.cpp; do
        [ -e "$source" ] || continue
        fuzz_targets+=("$(basename "$source" .cpp)")
    done
    if [ "${#fuzz_targets[@]}" -eq 0 ]; then
        stage_failed "fuzzing ($fuzz_dir)" "no fuzz/fuzz_*.cpp target found" "$start"
    elif ! build_targets="${fuzz_targets[*]}" configure_and_build "$fuzz_dir" \
            -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILANT_FUZZ=ON \
            -DVEXILANT_SANITIZE=ON -DVEXILANT_QT=OFF; then
        stage_failed "fuzzing ($fuzz_dir)" "the fuzz build failed" "$start"
    else
        # Up to $jobs fuzzers at a time, each on a fresh corpus seeded from fuzz/corpus/<target>/.
        # Crash inputs land in fuzz-artifacts/<target>/, never in the source tree.
        fuzz_bad=()
        run_fuzzer() {  # target
            local target=$1 corpus=$fuzz_dir/fuzz-corpus/$1 artifacts=$fuzz_dir/fuzz-artifacts/$1
            local seeds=()
            rm -rf "$corpus" "$artifacts"
            mkdir -p "$corpus" "$artifacts"
            [ -d "$root/fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
            # The outer timeout only catches a fuzzer that stops honouring its own time limit.
            (cd "$fuzz_dir" && timeout --kill-after=10 $(( fuzz_seconds + 120 )) \
                "$fuzz_dir/$target" -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 \
                -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" \
                "$corpus" "${seeds[@]}") >"$fuzz_dir/$target.log" 2>&1
        }
        pids=()
        names=()
        for target in "${fuzz_targets[@]}"; do
            echo "test.sh: fuzzing $target for $fuzz_seconds s"
            run_fuzzer "$target" &
            pids+=($!)
            names+=("$target")
            if [ "${#pids[@]}" -ge "$jobs" ]; then
                wait "${pids[0]}"
                rc=$?
                [ "$rc" -eq 0 ] || fuzz_bad+=("${names[0]} (exit $rc)")
                pids=("${pids[@]:1}")
                names=("${names[@]:1}")
            fi
        done
        for i in "${!pids[@]}"; do
            wait "${pids[$i]}"
            rc=$?
            [ "$rc" -eq 0 ] || fuzz_bad+=("${names[$i]} (exit $rc)")
        done
        # A sanitizer report is a failure even if a fuzzer somehow exited 0.
        for target in "${fuzz_targets[@]}"; do
            log=$fuzz_dir/$target.log
            if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: (Address|Undefined|Leak)' "$log"; then
                case " ${fuzz_bad[*]-} " in *" $target "*) ;; *) fuzz_bad+=("$target (sanitizer report)") ;; esac
            fi
            stats=$(grep -E '^stat::number_of_executed_units' "$log" | sed -E 's/.*: *//')
            echo "test.sh: $target: ${stats:-?} inputs run"
        done
        for bad in "${fuzz_bad[@]}"; do
            target=${bad%% *}
            echo "---- $target.log (last 60 lines) ----"
            tail -n 60 "$fuzz_dir/$target.log"
            echo "---- artifacts: $(ls "$fuzz_dir/fuzz-artifacts/$target" 2>/dev/null | tr '\n' ' ')"
        done
        bad_count=${#fuzz_bad[@]}
        total_failed=$(( total_failed + bad_count ))
        total_passed=$(( total_passed + ${#fuzz_targets[@]} - bad_count ))
        if [ "$bad_count" -ne 0 ]; then
            stage_failed "fuzzing ($fuzz_dir)" "${fuzz_bad[*]}" "$start"
        else
            summary+=("ok      fuzzing ($fuzz_dir): ${#fuzz_targets[@]} targets, ${fuzz_seconds} s each, no crash, hang or sanitizer report ($(elapsed "$start"))")
        fi
    fi
}

# ---- 4. Debian package ----
# scripts/package.sh builds Release with BUILD_TESTING=OFF and GoogleTest and Google Benchmark out of
# reach, so this stage also shows that the programs build without them; then the .deb is checked.
stage_package() {
    note "Debian package in $package_dir (BUILD_TESTING=OFF, cpack -G DEB)"
    start=$SECONDS
    if ! deb=$(VEXILANT_PACKAGE_DIR=$package_dir VEXILANT_JOBS=$jobs bash "$root/scripts/package.sh" | tail -n 1) ||
            [ ! -f "$deb" ]; then
        stage_failed "Debian package ($package_dir)" "scripts/package.sh failed" "$start"
        total_failed=$(( total_failed + 1 ))
    elif ! bash "$root/tests/package/check_deb.sh" "$deb"; then
        stage_failed "Debian package ($package_dir)" "tests/package/check_deb.sh failed for $deb" "$start"
        total_failed=$(( total_failed + 1 ))
    elif [ "${VEXILANT_DEB_CLEAN_ROOT:-0}" = 1 ] && ! bash "$root/tests/package/check_deb_clean_root.sh" "$deb"; then
        stage_failed "Debian package ($package_dir)" "apt-get install into a fresh Debian 12 root failed" "$start"
        total_failed=$(( total_failed + 1 ))
    else
        summary+=("ok      Debian package ($package_dir): $(basename "$deb") built without the test libraries, checked and installed into a scratch root ($(elapsed "$start"))")
        total_passed=$(( total_passed + 1 ))
    fi
}

# ---- 5. the renderer alone ----
# -DVEXILANT_QT=OFF -DBUILD_TESTING=OFF with Qt, GoogleTest and Google Benchmark out of reach: only
# the renderer and its man page are built, and installed (tests/install/test_install_tree.sh).
stage_render_only() {
    note "renderer-only build in $render_only_dir (VEXILANT_QT=OFF, BUILD_TESTING=OFF)"
    start=$SECONDS
    if ! configure_and_build "$render_only_dir" -DCMAKE_BUILD_TYPE=Release -DVEXILANT_QT=OFF \
            -DBUILD_TESTING=OFF -DVEXILANT_SANITIZE=OFF -DVEXILANT_FUZZ=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON; then
        stage_failed "renderer alone ($render_only_dir)" "the build failed" "$start"
        total_failed=$(( total_failed + 1 ))
    elif ! bash "$root/tests/install/test_install_tree.sh" "$render_only_dir" "$root"; then
        stage_failed "renderer alone ($render_only_dir)" "its installed tree is not as expected" "$start"
        total_failed=$(( total_failed + 1 ))
    else
        summary+=("ok      renderer alone ($render_only_dir): built without Qt and the test libraries, installed and checked ($(elapsed "$start"))")
        total_passed=$(( total_passed + 1 ))
    fi
}

# ---- 6. the web page ----
# The modules and the page are built by scripts/build-web.sh; the node check and the browser tests
# compare them with the renderer of the normal build and count their checks into the totals.
stage_web() {
    note "web page in $web_dir (emscripten; node and headless Chromium)"
    start=$SECONDS
    web_counts() {  # log, prefix of its count line; prints "passed failed", nothing when there is none
        sed -nE "s/^$2: ([0-9]+) passed, ([0-9]+) failed$/\1 \2/p" "$1" | tail -n 1
    }
    if [ ! -x "$build_dir/vexilant-render" ]; then
        stage_failed "web page ($web_dir)" "no renderer in $build_dir to compare with" "$start"
        total_failed=$(( total_failed + 1 ))
    elif ! mkdir -p "$web_dir" || ! VEXILANT_JOBS=$jobs bash "$root/scripts/build-web.sh" "$web_dir" \
            >"$web_dir/build.log" 2>&1; then
        cat "$web_dir/build.log"
        stage_failed "web page ($web_dir)" "scripts/build-web.sh failed" "$start"
        total_failed=$(( total_failed + 1 ))
    else
        rm -rf "$web_dir/.test"
        node "$root/tests/web/check_module.js" "$web_dir" "$build_dir/vexilant-render" "$web_dir/.test/node" \
            >"$web_dir/node.log" 2>&1
        node_status=$?
        /usr/bin/python3 "$root/tests/web/test_page.py" "$web_dir" "$build_dir/vexilant-render" "$web_dir/.test/browser" \
            >"$web_dir/browser.log" 2>&1
        browser_status=$?
        read -r node_passed node_failed <<<"$(web_counts "$web_dir/node.log" web-node)"
        read -r browser_passed browser_failed <<<"$(web_counts "$web_dir/browser.log" web-browser)"
        web_passed=$(( ${node_passed:-0} + ${browser_passed:-0} ))
        web_failed=$(( ${node_failed:-0} + ${browser_failed:-0} ))
        total_passed=$(( total_passed + web_passed ))
        if [ -z "${node_passed:-}" ] || [ -z "${browser_passed:-}" ] || [ "$web_passed" -eq 0 ]; then
            tail -n 40 "$web_dir/node.log" "$web_dir/browser.log"
            total_failed=$(( total_failed + web_failed + 1 ))
            stage_failed "web page ($web_dir)" "the node check or the browser tests ran no test (see $web_dir/*.log)" "$start"
        elif [ "$node_status" -ne 0 ] || [ "$browser_status" -ne 0 ] || [ "$web_failed" -ne 0 ]; then
            grep -E '^FAILED|^(FAIL|ERROR):' "$web_dir/node.log" "$web_dir/browser.log"
            tail -n 40 "$web_dir/browser.log"
            total_failed=$(( total_failed + (web_failed > 0 ? web_failed : 1) ))
            stage_failed "web page ($web_dir)" "$web_passed passed, $web_failed failed (see $web_dir/node.log, browser.log)" "$start"
        else
            summary+=("ok      web page ($web_dir): ${node_passed} node checks and ${browser_passed} browser tests passed ($(elapsed "$start"))")
        fi
    fi
}

# ---- 7. the Python module ----
# The module of the normal build, tested with Debian's interpreter (the one that has Debian's numpy
# and pytest): its files against the renderer's, refusals, threads, Ctrl+C, fork, the wheel and pip
# install into a venv. pytest's exit code 5 (no tests collected) is a failure like any other.
stage_python() {
    note "Python module of $build_dir under pytest"
    start=$SECONDS
    python_log=$build_dir/pytest.log
    if [ ! -d "$build_dir/python/vexilant" ]; then
        stage_failed "Python module" "$build_dir has no Python module (is pybind11-dev installed?)" "$start"
        total_failed=$(( total_failed + 1 ))
    else
        # The front ends' agreement test runs the page's engine from the web stage's build in node;
        # without the web stage it uses a page already built, or is skipped.
        local require_web=0 page_dir=$web_dir
        selected web && require_web=1
        [ "$require_web" = 1 ] || [ -f "$web_dir/engine.js" ] || page_dir=
        (cd "$root/python/tests" && PYTHONPATH=$build_dir/python PYTHONDONTWRITEBYTECODE=1 \
            VEXILANT_RENDER=$build_dir/vexilant-render VEXILANT_JOBS=$jobs \
            VEXILANT_WEB_DIR=$page_dir VEXILANT_REQUIRE_WEB=$require_web \
            /usr/bin/python3 -m pytest -p no:cacheprovider -q -rfE .) 2>&1 | tee "$python_log"
        status=${PIPESTATUS[0]}
        # pytest's last line: "3 failed, 70 passed, 1 error in 41.2s"
        line=$(grep -E ' in [0-9.]+s' "$python_log" | tail -n 1)
        passed=$(grep -oE '[0-9]+ passed' <<<"$line" | grep -oE '^[0-9]+')
        passed=${passed:-0}
        failed=0
        for count in $(grep -oE '[0-9]+ (failed|errors?)' <<<"$line" | grep -oE '^[0-9]+'); do
            failed=$(( failed + count ))
        done
        total_passed=$(( total_passed + passed ))
        total_failed=$(( total_failed + failed ))
        if [ "$status" -ne 0 ] || [ "$passed" -eq 0 ]; then
            [ "$failed" -eq 0 ] && total_failed=$(( total_failed + 1 ))
            stage_failed "Python module" "pytest exit $status, $passed passed, $failed failed" "$start"
        else
            summary+=("ok      Python module: $passed pytest tests passed ($(elapsed "$start"))")
        fi
    fi
}

# ---- the normal build's programs, for the stages that test them without the ctest stage ----
normal_build_ready=0
ensure_normal_build() {
    [ "$normal_build_ready" = 1 ] && return 0
    selected ctest && { normal_build_ready=1; return 0; }
    note "normal build in $build_dir (RelWithDebInfo), for the stages named"
    configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXILANT_SANITIZE=OFF \
        -DVEXILANT_FUZZ=OFF -DVEXILANT_QT=ON || return 1
    normal_build_ready=1
}

# ---- 8. the documents ----
# Every shell and Python block of the README runs in a scratch folder with build/'s programs on
# PATH and its module on PYTHONPATH; the engine's and the module's references are made (a warning
# or an undocumented name fails); the examples run; the package's changelog reads as Debian's.
stage_docs() {
    note "the documents: the README's examples, the references, the examples, the changelog"
    start=$SECONDS
    local log=$build_dir/docs.log line passed failed
    if ! ensure_normal_build; then
        stage_failed "documents" "the build of $build_dir failed" "$start"
        total_failed=$(( total_failed + 1 ))
        return
    fi
    if [ ! -f "$web_dir/vexilant_simd.js" ]; then
        note "building the page in $web_dir for its example"
        mkdir -p "$web_dir" && VEXILANT_JOBS=$jobs bash "$root/scripts/build-web.sh" "$web_dir" \
            >"$web_dir/build.log" 2>&1 || cat "$web_dir/build.log"
    fi
    timeout --kill-after=10 900 bash "$root/tests/docs/check_docs.sh" "$build_dir" "$web_dir" \
        "$build_dir/.docs-test" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    line=$(grep -E '^docs: [0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
    passed=$(sed -nE 's/^docs: ([0-9]+) passed.*/\1/p' <<<"$line")
    failed=$(sed -nE 's/.* ([0-9]+) failed$/\1/p' <<<"$line")
    total_passed=$(( total_passed + ${passed:-0} ))
    total_failed=$(( total_failed + ${failed:-0} ))
    if [ -z "$line" ] || [ "${passed:-0}" -eq 0 ]; then
        total_failed=$(( total_failed + 1 ))
        stage_failed "documents" "tests/docs/check_docs.sh ran no check (exit $status)" "$start"
    elif [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
        [ "$failed" -eq 0 ] && total_failed=$(( total_failed + 1 ))
        stage_failed "documents" "$passed passed, $failed failed (see $log)" "$start"
    else
        summary+=("ok      documents: $passed checks passed ($(elapsed "$start"))")
    fi
}

# ---- 9. formatting ----
# Until the one pass that formats the whole tree, a difference is reported and the stage passes.
stage_format() {
    note "the C++ files against .clang-format"
    start=$SECONDS
    local report count
    report=$(bash "$root/scripts/check-format.sh" 2>&1)
    status=$?
    echo "$report"
    count=$(sed -nE 's/^check-format: ([0-9]+) of [0-9]+ files differ.*/\1/p' <<<"$report")
    if [ "$status" -ne 0 ] && [ -z "$count" ]; then
        total_failed=$(( total_failed + 1 ))
        stage_failed "formatting" "scripts/check-format.sh could not check (exit $status)" "$start"
    elif [ "$status" -eq 0 ]; then
        total_passed=$(( total_passed + 1 ))
        summary+=("ok      formatting: every C++ file is as .clang-format writes it ($(elapsed "$start"))")
    elif [ "$format_check" = 1 ]; then
        total_failed=$(( total_failed + 1 ))
        stage_failed "formatting" "$count C++ files differ from .clang-format (scripts/check-format.sh --fix)" "$start"
    else
        total_passed=$(( total_passed + 1 ))
        summary+=("ok      formatting (reporting only): $count C++ files differ from .clang-format ($(elapsed "$start"))")
    fi
}

# ---- 0. packages ----
note "checking the Debian packages for building, running and testing"
package_groups=(build run test)
for stage in web python docs; do
    selected "$stage" && { package_groups+=(web); break; }
done
[ "${VEXILANT_DEB_CLEAN_ROOT:-0}" = 1 ] && package_groups+=(clean-root)
if ! bash "$root/scripts/install-deps.sh" "${package_groups[@]}"; then
    echo "test.sh: the needed Debian packages could not be installed"
    exit 1
fi

# ---- the stages ----
for stage in "${all_stages[@]}"; do
    selected "$stage" || continue
    case "$stage" in
        web|python)
            ensure_normal_build || { stage_failed "$stage" "the build of $build_dir failed" "$SECONDS"; continue; } ;;
    esac
    "stage_${stage//-/_}"
done

# ---- summary ----
note "summary"
printf '%s\n' "${summary[@]}"
if [ "$failed_stages" -ne 0 ]; then
    echo "test.sh: $failed_stages stage(s) FAILED"
    status=1
else
    echo "test.sh: every stage passed"
    status=0
fi
echo "total: $total_passed passed, $total_failed failed"
exit "$status"
