#!/usr/bin/env bash
# Makes docs/window.png: the real program in a private X server (Xvfb), beside a private JACK
# server whose only MIDI input is a jack_midi_dump client standing in for the device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh tests >/dev/null

source scripts/private-desktop.sh dodoraz-shot

cp build/src/window/qt/zavezudoz "$work/"
printf '[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\nScanmatrix Type=0\nScanrate=11103\nResponse Curve=2\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=10\nPot3 Controller=11\n' \
    > "$work/zavezudoz.INI"
"$work/zavezudoz" & pids=("$!" "${pids[@]}")
for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name '^zerlan Settings utility$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.1
done
sleep 0.5
build/tests/xhelper grab "$window" docs/window.png 2>/dev/null
echo "docs/window.png written"
