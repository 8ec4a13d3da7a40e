#!/usr/bin/env bash
# Stages the Windows programs and their files from a build, then makes the installer and the zip.
#   make-package.sh BUILD_DIR VERSION OUTPUT_DIR STRIP
# OUTPUT_DIR gets dodoraz-VERSION-windows-x64-setup.exe, dodoraz-VERSION-windows-x64.zip and the
# staged folder dodoraz-VERSION-windows-x64 that both hold. Run by the build (target
# windows_package) once the programs are built.
set -euo pipefail
build="$1"
version="$2"
out="$3"
strip="$4"
here="$(cd "$(dirname "$0")" && pwd)"
name="dodoraz-$version-windows-x64"
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip" "$out/$name-setup.exe"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" >/dev/null
[ -f "$stage/dodoraz.exe" ] || { echo "make-package.sh: the build made no dodoraz.exe" >&2; exit 1; }
[ -f "$stage/zavezudoz.exe" ] ||
  echo "make-package.sh: this build has no window program; packaging the companion alone" >&2
# Without symbols: a third of the size, and nothing a user of the programs needs.
"$strip" "$stage"/*.exe
makensis -NOCD -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$here/installer.nsi"
# The zip unpacks into a folder of its own, named like the zip.
(cd "$out" && zip -q -r -X "$name.zip" "$name")
