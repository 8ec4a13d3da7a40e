#!/usr/bin/env bash
# Runs a Windows program of the build under wine, in the build's own wine prefix.
#   wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix and its server are made by wine-prefix.sh before the tests (CTest's fixture).
set -euo pipefail
export WINEPREFIX="$1"
shift
export WINEDEBUG="${WINEDEBUG:--all}"
# No dialogs offering to install wine's .NET or HTML engines.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
