#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configuration utility.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/src/app/zavezudoz
