#!/usr/bin/env bash
# Builds Korrin and starts it in the default data tree (build/run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd build/run
exec ../korrin "$@"
