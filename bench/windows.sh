#!/usr/bin/env bash
# The Windows programs against their floor, bench/win32/floor_window.cpp built the same way: the
# sizes of the programs as the package ships them (stripped), and start-up to the window mapped
# under wine, the program and the floor started in turn in one wine prefix and one X server, with
# one MIDI port (the sequencer stand-in under wine's ALSA driver). Prints the README's rows.
#   bash bench/windows.sh [STARTS]     (STARTS: starts of each, default 15)
# Needs the Windows build (scripts/build-windows.sh) and the Linux build's xhelper.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=${1:-15}
bw=build-windows
xhelper=build/tests/xhelper
stage=$(ls -d "$bw"/package/dodoraz-*-windows-x64 | head -1)
for f in "$stage/zavezudoz.exe" "$stage/dodoraz.exe" "$bw/bench/win32/floor_window.exe" \
  "$bw/tests/e2e/wine/libseqstub.so" "$xhelper"; do
  [ -e "$f" ] || { echo "windows.sh: $f is missing; build both first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/dodoraz-winbench.XXXXXX)
xvfb=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

kb() { echo $((($(stat -c %s "$1") + 512) / 1024)); }
x86_64-w64-mingw32-strip -o "$work/floor_window.exe" "$bw/bench/win32/floor_window.exe"
floor_kb=$(kb "$work/floor_window.exe")
window_kb=$(kb "$stage/zavezudoz.exe")
cli_kb=$(kb "$stage/dodoraz.exe")

# An X server of this run on a display no other server uses.
for _ in $(seq 20); do
  display=$((200 + RANDOM % 700))
  [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done
export DISPLAY=":$display" WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winepulse.drv=" LC_ALL=C.UTF-8
# The prefix's server stays up between the starts, as on a desktop where wine already runs.
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 300 wine wineboot -i >"$work/boot.log" 2>&1
cp "$stage/zavezudoz.exe" "$work/floor_window.exe" "$work/prefix/drive_c/"
printf '[MIDI I/O]\r\nMIDIOutIDX=1\r\n' >"$work/prefix/drive_c/zavezudoz.INI"
cp "$bw/tests/e2e/wine/libseqstub.so" "$work/"
midi=(env LD_PRELOAD="$work/libseqstub.so" SEQSTUB_PORTS="Zerlan:Zerlan MIDI 1"
  SEQSTUB_LOG="$work/seqstub.log")
# The program's window, not its taskbar entry ("dodoraz - Configuration Utility", shown first).
# One start of each, not measured: wine's first start of a program fills its caches.
for _ in 0 $(seq "$starts"); do
  timeout 60 "$xhelper" launch-map "zerlan Settings utility" \
    "${midi[@]}" wine 'C:\zavezudoz.exe' >>"$work/app" 2>>"$work/launch.log"
  timeout 60 "$xhelper" launch-map "floor window" \
    "${midi[@]}" wine 'C:\floor_window.exe' >>"$work/floor" 2>>"$work/launch.log"
done
# min median max of the measured starts (the first line is the warm-up).
stats() { tail -n +2 "$1" | cut -d' ' -f1 | sort -n |
  awk '{v[NR]=$1} END {printf "%s %s %s\n", v[1], v[int((NR+1)/2)], v[NR]}'; }
read -r app_min app_med app_max < <(stats "$work/app")
read -r floor_min floor_med floor_max < <(stats "$work/floor")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "| Windows: zavezudoz.exe as shipped (stripped) | $window_kb kB | Win32 window with common controls 6 and a MIDI output (floor) $floor_kb kB | $(ratio "$window_kb" "$floor_kb") | ≤ 400 kB |"
echo "| Windows: dodoraz.exe as shipped (stripped) | $cli_kb kB | the same floor $floor_kb kB | $(ratio "$cli_kb" "$floor_kb") | ≤ 400 kB |"
echo "| Windows: start-up to window mapped under wine, min / median / max of $starts | $app_min / $app_med / $app_max ms | that floor $floor_min / $floor_med / $floor_max ms | $(ratio "$app_med" "$floor_med") | ≤ 1.2 |"
