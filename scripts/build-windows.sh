#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests into build-windows/ with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh windows
bash scripts/configure.sh build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release
cmake --build build-windows --parallel "$(nproc)"
