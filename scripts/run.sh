#!/usr/bin/env bash
# Installs what is missing (with sudo when not root), builds the two programs and starts the window.
#
# Where no MIDI service runs (no ALSA sequencer that opens, no JACK server that answers), it starts
# a demo one for this run: a private JACK server on the dummy driver, and a client "monitor" that
# stands in for the device and prints on stdout, as bytes, every message it receives. The window's
# own virtual output (the first entry of its port list) is connected to the monitor. Everything
# the script started is stopped when the window closes, clients first, then the server.
#
# bash scripts/run.sh web   builds the web page and serves it on 127.0.0.1 until Ctrl+C; open
#                           the address it prints in Chrome, Edge, Opera or Firefox.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = web ]; then
    folder=$(bash scripts/package-web.sh)
    echo "Serving $folder; open the address below (Ctrl+C stops):"
    exec python3 scripts/serve-web.py "$folder" "${PORT:-8000}"
fi

bash scripts/build.sh
window=build/src/window/qt/zavezudoz

service_present() {
    # The ALSA sequencer, which the programs take first when its device opens for writing.
    if [ -c /dev/snd/seq ] && (exec 3>/dev/snd/seq) 2>/dev/null; then
        return 0
    fi
    # A JACK server that answers within 5 s: the one JACK_DEFAULT_SERVER names, else the default.
    JACK_NO_START_SERVER=1 timeout 5 jack_lsp >/dev/null 2>&1
}

if service_present; then
    exec "$window"
fi

# The demo MIDI service. Its programs run in sessions of their own, so that a Ctrl+C in the
# terminal reaches the window alone and the cleanup can stop the rest in order; env gives them
# back the SIGINT that a script's background programs start with ignored.
server=dodoraz-demo-$$
logs=$(mktemp -d)
pids=() # stopped in this order: the last started first
cleanup() {
    # Once: a second Ctrl+C does not cut the stopping short (it takes at most about 30 s).
    trap '' INT TERM HUP
    trap - EXIT
    # SIGINT, one program at a time, each given up to 10 s (a JACK server clears its entry in the
    # machine's table of server names on SIGINT); SIGKILL only for one that did not end.
    for pid in "${pids[@]}"; do
        kill -INT "$pid" 2>/dev/null || continue
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
echo "run.sh: no MIDI service found; using a demo JACK server \"$server\" for this run, whose" \
    "client \"monitor\" prints what the window sends (connected to its virtual output)" >&2
setsid env --default-signal=INT jackd --no-realtime -n "$server" -d dummy -r 48000 -p 1024 \
    >"$logs/jackd.log" 2>&1 &
pids=($!)
if ! jack_wait -w -t 10 >/dev/null 2>&1 || ! kill -0 "${pids[0]}" 2>/dev/null; then
    echo "run.sh: the demo JACK server did not start:" >&2
    cat "$logs/jackd.log" >&2
    exit 1
fi
# Each message as one line of bytes in hexadecimal, printed as soon as it arrives.
setsid env --default-signal=INT stdbuf -oL jack_midi_dump monitor 2>"$logs/monitor.log" &
pids=($! "${pids[@]}")

env --default-signal=INT "$window" &
app=$!
pids=("$app" "${pids[@]}")

# The window's virtual output appears once it has started: connect it to the monitor, trying
# every 0.2 s while the window runs, for at most 60 s.
(
    for _ in $(seq 1 300); do
        kill -0 "$app" 2>/dev/null || exit 0
        timeout 5 jack_connect "dodoraz:virtual output" "monitor:input" >/dev/null 2>&1 && exit 0
        sleep 0.2
    done
    echo "run.sh: could not connect the window's virtual output to the monitor" >&2
) &
connector=$!

status=0
wait "$app" || status=$?
wait "$connector" 2>/dev/null || true
exit "$status"
