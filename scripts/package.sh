#!/usr/bin/env bash
# Builds the Debian package (prefix /usr) with CPack and prints its path as the last line.
# Usage: bash scripts/package.sh [BUILD_DIR]   (default build/)
#        bash scripts/package.sh windows       the Windows installer and zip instead
#                                              (scripts/package-windows.sh)
#        bash scripts/package.sh web           the web page's folder (and a zip beside it)
#                                              instead (scripts/package-web.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = windows ] && exec bash scripts/package-windows.sh
[ "${1:-}" = web ] && exec bash scripts/package-web.sh
build=${1:-build}

bash scripts/deps.sh package >&2
# A new folder gets neither the tests nor the benchmarks, which need packages of their own.
new=()
[ -f "$build/CMakeCache.txt" ] ||
  new=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DDODORAZ_BENCH=OFF)
bash scripts/configure.sh default "$build" "${new[@]}" >&2
if grep -q '^DODORAZ_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "package.sh: $build is a sanitizer build; give a normal build folder" >&2
  exit 2
fi
cmake --build "$build" --target zavezudoz dodoraz dodoraz_data --parallel "$(nproc)" >&2

# CPack names the file after the package, version and architecture; the old one goes first so
# that the path printed is the one just made.
rm -f "$build"/package/*.deb
log=$(cd "$build" && cpack --config CPackConfig.cmake 2>&1) || { echo "$log" >&2; exit 1; }
echo "$log" >&2
deb=$(printf '%s\n' "$log" | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
[ -f "$deb" ] || { echo "package.sh: cpack made no .deb" >&2; exit 1; }
realpath "$deb"
