#!/usr/bin/env bash
# Builds the web page and the core's unit tests into build-web/ with Debian's emscripten.
#   bash scripts/build-web.sh          the page and the tests
#   bash scripts/build-web.sh page     the page only
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh web
. scripts/web-env.sh build-web
targets=()
[ "${1:-}" = page ] && targets=(--target dodoraz_page)
if [ ! -f build-web/CMakeCache.txt ]; then
    emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_TESTING="$([ "${1:-}" = page ] && echo OFF || echo ON)"
fi
cmake --build build-web --parallel "$(nproc)" "${targets[@]}"
