#!/usr/bin/env bash
# Configures a build folder, quietly: a new one with Ninja (its check of an up-to-date build takes
# a fraction of a second, where make's walks every target), one that exists with the generator
# it has.
# Usage: bash scripts/configure.sh BUILD_DIR [CMAKE_ARGUMENT...]
set -euo pipefail
dir=$1
shift
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$(dirname "$0")/.." -B "$dir" "${generator[@]}" "$@" >/dev/null
