#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in four stages: the normal build
# (with the valgrind session), the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer, a short pass of each fuzz target, and the Windows programs
# cross-built with mingw-w64 and tested under wine. Every stage runs even when an
# earlier one failed; the last lines give one result per stage, and the exit status is 1 when any
# stage failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# No test is run a second time: a test that fails now and then is a fault to find. A failed
# end-to-end test prints the backtrace of every thread of each program still running.
normal() {
    bash scripts/build.sh
    ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300
}
sanitizer() {
    bash scripts/deps.sh
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDODORAZ_SANITIZE=ON -DDODORAZ_BENCH=OFF \
        >/dev/null
    cmake --build build-asan --parallel "$jobs"
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 300
}
fuzz() {
    bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
}
windows() {
    bash scripts/build-windows.sh
    ctest --test-dir build-windows --output-on-failure --parallel "$jobs" --timeout 300
}

results=()
failed=0
for stage in normal sanitizer fuzz windows; do
    echo "== stage $stage"
    # In a subshell of its own, so that its first failing command ends this stage only (set -e
    # does not apply to a command tested by if or ||, hence the status read afterwards).
    (set -euo pipefail; "$stage")
    status=$?
    if [ "$status" -eq 0 ]; then
        results+=("stage $stage: passed")
    else
        results+=("stage $stage: FAILED (exit $status)")
        failed=1
    fi
done
printf '%s\n' "${results[@]}"
exit "$failed"
