#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on a copy of the
# seed corpus in fuzz/corpus. New findings are written to build-fuzz/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh
bash scripts/configure.sh fuzz build-fuzz
cmake --build build-fuzz --parallel "$(nproc)" >/dev/null
for target in ini_value ini_file; do
    corpus=$(mktemp -d)
    cp fuzz/corpus/$target/* "$corpus/"
    echo "fuzz_$target: ${seconds}s"
    log=$(mktemp)
    status=0
    (cd build-fuzz && ./fuzz/fuzz_$target -max_total_time="$seconds" -timeout=5 -max_len=65536 \
        -print_final_stats=1 "$corpus" >"$log" 2>&1) || status=$?
    grep -E '^(stat::number_of_executed_units|invariant|SUMMARY|==[0-9]+==ERROR)' "$log" || true
    rm -rf "$corpus" "$log"
    [ "$status" -eq 0 ] || { echo "fuzz_$target failed"; exit 1; }
done
