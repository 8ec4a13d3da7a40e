#!/usr/bin/env bash
# Stages the Windows programs and their files from a build, then makes the installer and the zip.
#   make-package.sh BUILD_DIR VERSION OUTPUT_DIR STRIP OBJCOPY
# OUTPUT_DIR gets dodoraz-VERSION-windows-x64-setup.exe, dodoraz-VERSION-windows-x64.zip and the
# staged folder dodoraz-VERSION-windows-x64 that both hold, and beside them the programs' debug
# information, dodoraz-VERSION-windows-x64-debug.zip, which users do not get (as symbol files are
# kept apart on Windows): with it a debugger turns a crash report's addresses into lines. Run by
# the build (target windows_package) once the programs are built.
set -euo pipefail
build="$1"
version="$2"
out="$3"
strip="$4"
objcopy="$5"
here="$(cd "$(dirname "$0")" && pwd)"
name="dodoraz-$version-windows-x64"
stage="$out/$name"
symbols="$out/$name-debug"
rm -rf "$stage" "$symbols" "$out/$name.zip" "$out/$name-debug.zip" "$out/$name-setup.exe"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" >/dev/null
[ -f "$stage/dodoraz.exe" ] || { echo "make-package.sh: the build made no dodoraz.exe" >&2; exit 1; }
[ -f "$stage/zavezudoz.exe" ] ||
  echo "make-package.sh: this build has no window program; packaging the companion alone" >&2
# Without symbols and debug information: a third of the size, and nothing a user of the programs
# needs. The debug information goes to PROGRAM.exe.debug, which the program names (with its
# checksum) so that gdb finds it beside the program or in its debug folder.
mkdir -p "$symbols"
for program in "$stage"/*.exe; do
  debug="$symbols/$(basename "$program").debug"
  "$objcopy" --only-keep-debug "$program" "$debug"
  "$strip" "$program"
  "$objcopy" --add-gnu-debuglink="$debug" "$program"
done
makensis -NOCD -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/$name-setup.exe" \
  "$here/installer.nsi"
# The zip unpacks into a folder of its own, named like the zip.
(cd "$out" && zip -q -r -X "$name.zip" "$name" && zip -q -r -X "$name-debug.zip" "$name-debug")
