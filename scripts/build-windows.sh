#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests into build-windows/ with mingw-w64.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh windows
bash scripts/configure.sh windows build-windows
cmake --build build-windows --parallel "$(nproc)"
