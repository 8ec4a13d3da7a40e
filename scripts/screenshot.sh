#!/usr/bin/env bash
# Makes docs/window.png: the real program in a private X server (Xvfb), beside a private JACK
# server whose only MIDI input is a jack_midi_dump client standing in for the device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -INT "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=":$((200 + RANDOM % 500))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=$display JACK_DEFAULT_SERVER=dodoraz-shot JACK_NO_START_SERVER=1
jackd --no-realtime -n dodoraz-shot -d dummy >/dev/null 2>&1 & pids+=($!)
jack_wait -w -t 10 >/dev/null 2>&1
jack_midi_dump "zerlan MIDI" >/dev/null 2>&1 & pids+=($!)
sleep 0.5

cp build/src/app/zavezudoz "$work/"
printf '[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\nScanmatrix Type=0\nScanrate=11103\nResponse Curve=2\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=10\nPot3 Controller=11\n' \
    > "$work/zavezudoz.INI"
"$work/zavezudoz" & pids=("$!" "${pids[@]}")
for _ in $(seq 1 100); do
    window=$(xdotool search --name '^zerlan Settings utility$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
sleep 0.5
build/tests/xhelper grab "$window" docs/window.png 2>/dev/null
echo "docs/window.png written"
