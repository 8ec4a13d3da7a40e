#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb on a free display, chosen by the server itself) as
# its DISPLAY, and stops the server after it; the command's exit status is returned.
#   with-private-display.sh COMMAND [ARGUMENTS...]
# Wine shows a console's window there (its console host needs one).
set -uo pipefail
log="$(mktemp)"
number="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" </dev/null >"$log" 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -f "$log" "$number"
}
trap stop EXIT
# Xvfb writes its display number once it accepts clients; ten seconds at most.
for _ in $(seq 100); do
  [ -s "$number" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$number" ]; then
  echo "with-private-display.sh: Xvfb gave no display within 10 s:"
  cat "$log"
  exit 1
fi
DISPLAY=":$(head -1 "$number")" "$@"
