#!/usr/bin/env bash
# Builds Korrin (without debug information: the tests need none, and it is
# most of the compiler's and the linker's work) and runs every test, display
# tests under Xvfb; then each test program once more whole.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh -DKORRIN_DEBUG_INFO=OFF
cd build
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
"${xvfb[@]}" ctest --output-on-failure --timeout 600 -j "$(nproc)" || status=1

# Then each program once whole, from the data tree, side by side.
bash ../tools/run_tests_whole.sh . 900 || status=1
exit "$status"
