#!/usr/bin/env bash
# Makes and starts, or stops, the build's own wine prefix.
#   wine-prefix.sh start PREFIX   makes the prefix if needed and keeps its server running
#   wine-prefix.sh stop PREFIX    stops that prefix's server and every program in it
# Wine's server and services outlive the program that started them: started here with their
# output in PREFIX.log, they never hold a test's output open.
set -euo pipefail
action="$1"
export WINEPREFIX="$2"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log="$WINEPREFIX.log"
case "$action" in
  start)
    mkdir -p "$(dirname "$WINEPREFIX")"
    {
      echo "== $(date -u +%FT%TZ) start"
      wineserver -p
      # Made on first use (10 to 20 s); later starts only bring the services up.
      timeout 120 wine wineboot -u
      # Wine does not read Debian's own copies of its fonts: without them, title bars and
      # message boxes show boxes for glyphs.
      fonts="$WINEPREFIX/drive_c/windows/Fonts"
      mkdir -p "$fonts"
      cp -n /usr/share/wine/fonts/*.tt[fc] "$fonts"/ 2>/dev/null || true
      # A program that crashes prints its backtrace to its output instead of waiting on a dialog.
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    } </dev/null >>"$log" 2>&1 || { echo "the wine prefix $WINEPREFIX did not start:"; tail -40 "$log"; exit 1; }
    ;;
  stop)
    { echo "== $(date -u +%FT%TZ) stop"; wineserver -k || true; } </dev/null >>"$log" 2>&1
    ;;
  *) echo "usage: wine-prefix.sh start|stop PREFIX" >&2; exit 2 ;;
esac
