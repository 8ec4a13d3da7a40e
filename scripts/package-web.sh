#!/usr/bin/env bash
# Builds the web page and prints, as the last line, the path of a folder that holds index.html and
# its files, ready for any static web server; a zip of the folder lies beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh page >&2
version=$(sed -n 's/^project(dodoraz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=dodoraz-web-$version
out=build-web/package
rm -rf "${out:?}/$name" "$out/$name.zip"
mkdir -p "$out/$name"
cp build-web/page/index.html build-web/page/dodoraz.js build-web/page/dodoraz.wasm "$out/$name/"
(cd "$out" && zip -qr "$name.zip" "$name")
realpath "$out/$name"
