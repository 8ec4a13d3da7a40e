#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh), whose build also makes their installer
# (NSIS, for 64-bit Windows, installing for every user into Program Files) and a zip of the same
# files, both in build-windows/package/ (data/windows/make-package.sh), and beside them the
# programs' debug information for crash reports. Prints the installer's path as the last line.
# Usage: bash scripts/package.sh windows
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
installer="build-windows/package/dodoraz-$version-windows-x64-setup.exe"
zip="build-windows/package/dodoraz-$version-windows-x64.zip"
[ -f "$installer" ] && [ -f "$zip" ] || { echo "package-windows.sh: the build made no installer" >&2; exit 1; }
echo "zip: $(realpath "$zip")" >&2
echo "debug information (not for users): $(realpath "${zip%.zip}-debug.zip")" >&2
realpath "$installer"
