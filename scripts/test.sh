#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in four stages: the normal build
# (with the valgrind session), the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short pass of each fuzz target, and the Windows programs
# cross-built with mingw-w64 and tested under wine. Every stage runs even when an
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
    bash scripts/build.sh
    run_ctest build
}
sanitizer() {
    bash scripts/deps.sh
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDODORAZ_SANITIZE=ON -DDODORAZ_BENCH=OFF \
        >/dev/null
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

results=()
failed=0
for stage in normal sanitizer fuzz windows; do
    echo "== stage $stage"
    started=$(date +%s)
    # In a subshell of its own, so that its first failing command ends this stage only (set -e
    # does not apply to a command tested by if or ||, hence the status read afterwards).
    # Into the stage's log, which is shown as it grows; not through a pipe, which a server the
    # stage leaves running (wine's) would hold open.
    (set -euo pipefail; "$stage") </dev/null >"$logs/$stage.log" 2>&1 &
    stage_pid=$!
    tail -n +1 -f --pid="$stage_pid" "$logs/$stage.log"
    wait "$stage_pid"
    status=$?
    took="$(( ($(date +%s) - started) / 60 )) min $(( ($(date +%s) - started) % 60 )) s"
    if [ "$status" -eq 0 ]; then
        results+=("stage $stage: passed in $took")
    else
        results+=("stage $stage: FAILED (exit $status) after $took; its whole output: $logs/$stage.log")
        if [ -s "$logs/$stage.failed" ]; then
            while IFS= read -r line; do results+=("$line"); done <"$logs/$stage.failed"
        else
            results+=("  before or after its tests: see the lines under \"== stage $stage\"")
        fi
        failed=1
    fi
done
printf '%s\n' "${results[@]}"
exit "$failed"
