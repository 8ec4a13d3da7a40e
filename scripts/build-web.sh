#!/usr/bin/env bash
# Builds the web page and the core's unit tests into build-web/ with Debian's emscripten.
#   bash scripts/build-web.sh          the page and the tests
#   bash scripts/build-web.sh page     the page only
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh web
. scripts/web-env.sh build-web
targets=()
options=(-DBUILD_TESTING=ON)
if [ "${1:-}" = page ]; then
    targets=(--target dodoraz_page)
    # A new folder for the page alone skips the tests; an existing one keeps what it has.
    options=()
    [ -f build-web/CMakeCache.txt ] || options=(-DBUILD_TESTING=OFF)
fi
bash scripts/configure.sh web build-web "${options[@]}"
cmake --build build-web --parallel "$(nproc)" "${targets[@]}"
