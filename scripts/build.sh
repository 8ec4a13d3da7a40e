#!/usr/bin/env bash
# Configures and builds build/ (Release with debug info).
#   bash scripts/build.sh         the two programs, with only what building and running them needs
#   bash scripts/build.sh tests   everything the test suite runs, with everything it needs
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-programs}" in
  programs)
    bash scripts/deps.sh run
    # A new folder leaves the tests out (they need packages of their own); one that has them
    # keeps them.
    testing=()
    [ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF -DDODORAZ_BENCH=OFF)
    bash scripts/configure.sh default build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}"
    # A build that is up to date says nothing.
    cmake --build build --target zavezudoz dodoraz --parallel "$(nproc)" |
      { grep -v '^ninja: no work to do\.$' || true; }
    ;;
  tests)
    bash scripts/deps.sh
    bash scripts/configure.sh default build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
      -DDODORAZ_BENCH=ON
    cmake --build build --parallel "$(nproc)"
    ;;
  *) echo "usage: bash scripts/build.sh [tests]" >&2; exit 2 ;;
esac
