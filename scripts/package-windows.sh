#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh), then their installer (NSIS, for 64-bit
# Windows, installing for every user into Program Files) and a zip of the same files, both in
# build-windows/package/. Prints the installer's path as the last line.
# Usage: bash scripts/package.sh windows
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows

bash scripts/build-windows.sh >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows.sh: no project version in $build" >&2; exit 1; }
name="dodoraz-$version-windows-x64"
out="$build/package"
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip" "$out/$name-setup.exe"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" >&2
[ -f "$stage/dodoraz.exe" ] || { echo "package-windows.sh: the build made no dodoraz.exe" >&2; exit 1; }
if [ ! -f "$stage/zavezudoz.exe" ]; then
  echo "package-windows.sh: this build has no window program; packaging the companion alone" >&2
fi

makensis -NOCD -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
  data/windows/installer.nsi >&2
# The zip unpacks into a folder of its own, named like the zip.
(cd "$out" && zip -q -r -X "$name.zip" "$name")
echo "zip: $(realpath "$out/$name.zip")" >&2
realpath "$out/$name-setup.exe"
