#!/usr/bin/env bash
# Runs the benchmarks and prints the README's table. Every figure is a median of repeated runs;
# every target is a ratio against a reference measured in the same run.
#   bash bench/run.sh [STARTS]     (STARTS: start-up runs per program, default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
# In namespaces of its own, as each test runs: JACK's shared state in /dev/shm (its registry, the
# servers' files) goes with them, and no other JACK user on the machine is met.
if [ -z "${DODORAZ_BENCH_PRIVATE:-}" ]; then
    DODORAZ_BENCH_PRIVATE=1 exec bash tests/support/private-namespaces.sh bash bench/run.sh "$@"
fi
starts=${1:-15}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
bash scripts/build.sh >/dev/null
b=build

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# A private X server and JACK server, with one receiving device, as a user's desktop would have.
source scripts/private-desktop.sh dodoraz-bench

# Start-up: process start to the window mapped, and peak resident memory then.
cp "$b/src/window/qt/zavezudoz" "$work/"
printf '[MIDI I/O]\nMIDIOutIDX=1\n' > "$work/zavezudoz.INI"
for _ in $(seq 1 "$starts"); do
    "$b/tests/xhelper" launch-map "zerlan Settings utility" "$work/zavezudoz" >> "$work/app"
    "$b/tests/xhelper" launch-map "bare window" "$b/bench/bare_window" >> "$work/bare"
    "$b/tests/xhelper" launch-map "text window" "$b/bench/text_window" >> "$work/text"
    "$b/tests/xhelper" launch-map "jack text window" "$b/bench/jack_text_window" >> "$work/jack"
done
for p in app bare text jack; do
    declare "${p}_ms=$(cut -d' ' -f1 "$work/$p" | median)"
    declare "${p}_kb=$(cut -d' ' -f2 "$work/$p" | median)"
    # The JACK server's graph is shared memory that every client maps; it is the server's.
    declare "${p}_own=$(awk '{print $2 - $3}' "$work/$p" | median)"
done

# Send path: button down to hand-off, hand-off to arrival at a JACK receiver.
QT_QPA_PLATFORM=offscreen "$b/bench/send_latency" 200 > "$work/send"
read -r _ handoff_med handoff_p99 < <(grep handoff_us "$work/send")
read -r _ arrival_med arrival_p99 < <(grep arrival_us "$work/send")
period=$(awk '/period_us/ {print $2}' "$work/send")
late=$(awk '/^late_cycles/ {print $2}' "$work/send")
lost=$(awk '/lost_in_late_cycles/ {print $2}' "$work/send")

# The settings file at 2 kB to 2 MB (other sections around the eight keys), written and read back,
# against a plain flushed copy of the same bytes; the two measured in turn.
# 101 runs a size: a flush's time on a shared disk swings by ten times from one run to the next.
io_runs=101
"$b/bench/settings_io" "$work" "$io_runs" > "$work/io"

# The same start-up with PipeWire as the MIDI service (through its JACK library), as a desktop
# session without jackd has it; the text window measured in turn again. Last, so that the graph
# does not run beside the measures above.
source scripts/private-pipewire.sh
for _ in $(seq 1 "$starts"); do
    on_pipewire "$b/tests/xhelper" launch-map "zerlan Settings utility" "$work/zavezudoz" >> "$work/pw"
    "$b/tests/xhelper" launch-map "text window" "$b/bench/text_window" >> "$work/pwtext"
    on_pipewire "$b/tests/xhelper" launch-map "jack text window" "$b/bench/jack_text_window" >> "$work/pwjack"
done
for p in pw pwtext pwjack; do
    declare "${p}_ms=$(cut -d' ' -f1 "$work/$p" | median)"
    declare "${p}_own=$(awk '{print $2 - $3}' "$work/$p" | median)"
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
# The floor of a JACK program, and the utility against it: SERVICE APP_MS APP_OWN TEXT_MS FLOOR_MS
# FLOOR_OWN (SERVICE: "" for jackd, else ", NAME").
floor_rows() {
    echo "| start-up of the text window that also opens, activates and asks a JACK client for its ports before it shows (floor of a JACK program)$1 | $5 ms | text window $4 ms | $(ratio "$5" "$4") | |"
    echo "| start-up to window mapped$1, against that floor | $2 ms | text window with JACK client $5 ms | $(ratio "$2" "$5") | ≤ 1.10 |"
    echo "| peak resident memory less shared memory$1, against that floor | $3 kB | text window with JACK client $6 kB | $(ratio "$3" "$6") | ≤ 1.10 |"
}
echo "| measure | dodoraz | reference | ratio | target |"
echo "|---|---|---|---|---|"
echo "| start-up to window mapped (median of $starts) | ${app_ms} ms | Qt window with one line of text ${text_ms} ms | $(ratio "$app_ms" "$text_ms") | ≤ 1.15 |"
echo "| the same | ${app_ms} ms | empty Qt window ${bare_ms} ms | $(ratio "$app_ms" "$bare_ms") | |"
echo "| peak resident memory at that moment | ${app_kb} kB | text window ${text_kb} kB | $(ratio "$app_kb" "$text_kb") | |"
echo "| the same, less shared memory (the JACK server's graph) | ${app_own} kB | text window ${text_own} kB | $(ratio "$app_own" "$text_own") | ≤ 1.15 |"
echo "| the same | ${app_own} kB | empty window ${bare_own} kB | $(ratio "$app_own" "$bare_own") | |"
floor_rows "" "$app_ms" "$app_own" "$text_ms" "$jack_ms" "$jack_own"
echo "| start-up to window mapped, PipeWire as the MIDI service | ${pw_ms} ms | text window ${pwtext_ms} ms | $(ratio "$pw_ms" "$pwtext_ms") | ≤ 1.15 |"
echo "| peak resident memory less shared memory, PipeWire | ${pw_own} kB | text window ${pwtext_own} kB | $(ratio "$pw_own" "$pwtext_own") | ≤ 1.15 |"
floor_rows ", PipeWire" "$pw_ms" "$pw_own" "$pwtext_ms" "$pwjack_ms" "$pwjack_own"
echo "| button down to message handed to the MIDI service (median / p99 of 200) | ${handoff_med} / ${handoff_p99} µs | 1 ms | $(ratio "$handoff_p99" 1000) | < 1 |"
echo "| hand-off to arrival at a JACK receiver (median / p99 of 200) | ${arrival_med} / ${arrival_p99} µs | one JACK period ${period} µs | $(ratio "$arrival_p99" "$period") | ≤ 1 |"
echo "| messages that did not arrive (of 200), each in a JACK cycle that ran late | ${lost} | late cycles during the run: ${late} | | 0 |"
while read -r size settings copy; do
    echo "| write + read back the settings file of ${size} bytes (median of ${io_runs}) | ${settings} µs | plain flushed copy ${copy} µs | $(ratio "$settings" "$copy") | ≤ 2 |"
done < "$work/io"
# The Windows programs against their floor, under wine, when the Windows build is there.
if ls -d build-windows/package/dodoraz-*-windows-x64 >/dev/null 2>&1; then
    bash bench/windows.sh "$starts"
fi
echo
echo "Load average (1, 5, 15 minutes) at the start: ${load_start}; at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores."
