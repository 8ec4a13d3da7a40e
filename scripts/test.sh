#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in five stages: the normal build
# (with the valgrind session), the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short pass of each fuzz target, the Windows programs
# cross-built with mingw-w64 and tested under wine, and the web page built with emscripten (the
# core's unit tests under node, the page in headless Chromium). Every stage runs even when an
# earlier one failed; the last lines give one result per stage, and the exit status is 1 when any
# stage failed. Each stage's whole output is also kept in test-logs/STAGE.log; for a failed stage
# the last lines name the tests that failed and where their whole output is.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=$PWD/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# ctest over one build folder. The names of the tests that failed go into the stage's report.
run_ctest() {
    local dir=$1 status=0
    rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 300 || status=$?
    if [ "$status" -ne 0 ] && [ -s "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
        sed 's/^[0-9]*:/  failed: /' "$dir/Testing/Temporary/LastTestsFailed.log" >>"$logs/$stage.failed"
        echo "  every test's whole output: $PWD/$dir/Testing/Temporary/LastTest.log" \
            >>"$logs/$stage.failed"
    fi
    return "$status"
}

# No test is run a second time: a test that fails now and then is a fault to find. A failed
# end-to-end test prints the backtrace of every thread of each program still running.
normal() {
    bash scripts/build.sh tests
    run_ctest build
}
sanitizer() {
    bash scripts/deps.sh
    bash scripts/configure.sh sanitizer build-asan
    cmake --build build-asan --parallel "$jobs"
    run_ctest build-asan
}
fuzz() {
    bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
}
windows() {
    bash scripts/build-windows.sh
    run_ctest build-windows
}
web() {
    bash scripts/build-web.sh
    run_ctest build-web
}

# One stage in a subshell of its own, so that its first failing command ends this stage only
# (set -e does not apply to a command tested by if or ||, hence the status read afterwards), into
# its log: not through a pipe, which a server the stage leaves running (wine's) would hold open.
# Its result line, and the failed tests' names, go to STAGE.result.
run_stage() {
    local stage=$1 started status took
    started=$(date +%s)
    echo "== stage $stage" >"$logs/$stage.log"
    (set -euo pipefail; "$stage") </dev/null >>"$logs/$stage.log" 2>&1
    status=$?
    took="$(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s"
    if [ "$status" -eq 0 ]; then
        echo "stage $stage: passed in $took" >"$logs/$stage.result"
    else
        {
            echo "stage $stage: FAILED (exit $status) after $took; its whole output: $logs/$stage.log"
            if [ -s "$logs/$stage.failed" ]; then
                cat "$logs/$stage.failed"
            else
                echo "  before or after its tests: see the lines under \"== stage $stage\""
            fi
        } >"$logs/$stage.result"
    fi
}

# Everything the stages need, installed once before they start side by side (two package
# installs at once would wait for each other's lock, or fail).
bash scripts/deps.sh
# Two lanes side by side: the tests of one wait on servers and windows much of the time, while
# the other builds. Each lane's stages run in turn.
for stage in normal sanitizer fuzz windows web; do : >"$logs/$stage.log"; done
(
    (run_stage normal; run_stage windows) &
    (run_stage fuzz; run_stage sanitizer; run_stage web) &
    wait
) &
lanes=$!
# The logs as they grow, each line under its stage's heading.
tail -n +1 -f --pid="$lanes" "$logs"/{normal,sanitizer,fuzz,windows,web}.log
wait "$lanes"

failed=0
for stage in normal sanitizer fuzz windows web; do
    if [ -s "$logs/$stage.result" ]; then
        cat "$logs/$stage.result"
    else
        echo "stage $stage: FAILED: it did not finish; its whole output: $logs/$stage.log"
    fi
    grep -q "^stage $stage: passed" "$logs/$stage.result" 2>/dev/null || failed=1
done
exit "$failed"
