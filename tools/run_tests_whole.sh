#!/usr/bin/env bash
# Runs each test program of a build once whole, from that build's data tree
# (run/), display programs under Xvfb. CTest runs each test alone, from
# tests/; a test that leans on what an earlier one left behind, or that
# meets the data tree, fails only when its program runs whole (and memory
# one test frees and a later one touches shows only there).
#
#   bash tools/run_tests_whole.sh BUILD_DIR [TIMEOUT_SECONDS]
# Output goes to BUILD_DIR/Testing/whole/<program>.log. Exits non-zero when
# any program fails.
set -euo pipefail
build=$(cd "$1" && pwd)
limit=${2:-900}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
mkdir -p "$build/Testing/whole"
cd "$build/run"
for program in "$build"/tests/test_*; do
  [[ -f $program && -x $program ]] || continue
  name=$(basename "$program")
  log=$build/Testing/whole/$name.log
  runner=()
  [[ $name == *_display ]] && runner=("${xvfb[@]}")
  if timeout "$limit" "${runner[@]}" "$program" >"$log" 2>&1; then
    echo "whole run passed: $name"
  else
    echo "whole run FAILED: $name ($log)"
    tail -n 60 "$log"
    status=1
  fi
done
exit "$status"
