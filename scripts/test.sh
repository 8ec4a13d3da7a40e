#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the normal build (with the
# valgrind session), the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short pass of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/build.sh
# No test is run a second time: a test that fails now and then is a fault to find. A failed
# end-to-end test prints the backtrace of every thread of each program still running.
ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDODORAZ_SANITIZE=ON -DDODORAZ_BENCH=OFF >/dev/null
cmake --build build-asan --parallel "$jobs"
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 300

echo "== Fuzzing (short pass)"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
