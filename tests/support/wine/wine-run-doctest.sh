#!/usr/bin/env bash
# Runs a doctest program of the build under wine and judges it by doctest's verdict in its output.
#   wine-run-doctest.sh PREFIX PROGRAM [ARGUMENTS...]
# Not by the exit status alone: a program that crashes, or whose stack overflows, may end with 0
# once wine's debugger has printed the backtrace.
# A process that used wine's ALSA MIDI driver may die of SIGSEGV as it ends, after its output is
# complete: wine kills the driver's notification thread while that waits in the driver's Linux side.
# So for a program that uses that driver (WINE_MIDI_DRIVER_USED=1 in the environment) an exit
# status of 139 (SIGSEGV) counts as an end when doctest has reported every test case passed; any
# other status, a failed or missing verdict, or no test case run is a failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
"$here/wine-run.sh" "$@" >"$output" 2>&1
status=$?
cat "$output"
if ! grep -Eq '^\[doctest\] test cases: +([1-9][0-9]*) \| +\1 passed \| +0 failed' "$output" ||
   ! grep -q '^\[doctest\] Status: SUCCESS!' "$output"; then
  echo "wine-run-doctest.sh: no passing verdict from $2 (exit status $status)"
  exit 1
fi
case "$status" in
  0) ;;
  139)
    if [ "${WINE_MIDI_DRIVER_USED:-}" != 1 ]; then
      echo "wine-run-doctest.sh: $2 passed but died of SIGSEGV as it ended"
      exit 1
    fi
    echo "wine-run-doctest.sh: $2 passed; it then died of SIGSEGV as it ended (wine's MIDI thread)" ;;
  *) echo "wine-run-doctest.sh: $2 passed but ended with exit status $status"; exit 1 ;;
esac
