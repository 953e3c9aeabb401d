#!/usr/bin/env bash
# Builds Korrin and runs every test; display tests run under Xvfb.
# Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd build
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
"${xvfb[@]}" ctest --output-on-failure --timeout 600 -j "$(nproc)" || status=1

# CTest runs each test alone, from build/tests. A test that leans on what an
# earlier one left behind, or that meets the data tree, fails only when its
# program runs whole; so each program runs once more, whole, from the data
# tree (build/run). Output goes to build/Testing/whole/<program>.log.
mkdir -p Testing/whole
cd run
for program in ../tests/test_*; do
  [[ -f $program && -x $program ]] || continue
  name=$(basename "$program")
  log=../Testing/whole/$name.log
  runner=()
  [[ $name == *_display ]] && runner=("${xvfb[@]}")
  if timeout 900 "${runner[@]}" "$program" >"$log" 2>&1; then
    echo "whole run passed: $name"
  else
    echo "whole run FAILED: $name (build/Testing/whole/$name.log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit "$status"
