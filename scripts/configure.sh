#!/usr/bin/env bash
# Configures a build folder from one of the presets of CMakePresets.json (default, sanitizer,
# fuzz, windows, web), quietly: a new folder with Ninja (its check of an up-to-date build takes a
# fraction of a second, where make's walks every target), one that exists with the generator it
# has.
# Usage: bash scripts/configure.sh PRESET BUILD_DIR [CMAKE_ARGUMENT...]   (BUILD_DIR from the
# sources' folder)
set -euo pipefail
preset=$1
dir=$2
shift 2
cd "$(dirname "$0")/.."
generator=()
[ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake --preset "$preset" -B "$dir" "${generator[@]}" "$@" >/dev/null
