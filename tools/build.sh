#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
# Arguments go to CMake's configure step (tools/test.sh passes
# -DKORRIN_DEBUG_INFO=OFF; pass -DKORRIN_DEBUG_INFO=ON to have it back).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > /dev/null
cmake --build build
