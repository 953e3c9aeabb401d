#!/usr/bin/env bash
# Runs each test program of a build once whole, from that build's data tree
# (run/), on one Xvfb of its own for the whole pass. CTest runs each test
# alone, from tests/; a test that leans on what an earlier one left behind,
# or that meets the data tree, fails only when its program runs whole (and
# memory one test frees and a later one touches shows only there).
#
#   bash tools/run_tests_whole.sh BUILD_DIR [TIMEOUT_SECONDS]
# Programs run side by side, as many at once as there are processors
# (KORRIN_WHOLE_JOBS sets another number), the longest first.
# Output goes to BUILD_DIR/Testing/whole/<program>.log. Exits non-zero when
# any program fails.
set -euo pipefail
build=$(cd "$1" && pwd)
limit=${2:-900}
# Seconds a program has to end after it is asked to at its limit.
grace=10
jobs=${KORRIN_WHOLE_JOBS:-$(nproc)}

if [[ -z ${KORRIN_WHOLE_XVFB:-} ]]; then
  KORRIN_WHOLE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" "$limit"
fi

mkdir -p "$build/Testing/whole"
cd "$build/run"

# One program: its log, and a line saying how it went (the log's tail when
# it failed).
run_one() {
  local program=$1 limit=$2 build=$3 grace=$4
  local name log
  name=$(basename "$program")
  log=$build/Testing/whole/$name.log
  # At the limit the program is asked to end (SIGTERM, which a test
  # program that has opened a window takes as a close of it and may not
  # heed), and ended for good a few seconds later.
  local status=0
  timeout -k "$grace" "$limit" "$program" >"$log" 2>&1 || status=$?
  if ((status == 0)); then
    echo "whole run passed: $name"
    return 0
  fi
  {
    if ((status == 124 || status == 137)); then
      echo "whole run FAILED: $name was over its time ($limit s) and was ended ($log)"
    else
      echo "whole run FAILED: $name ($log)"
    fi
    tail -n 60 "$log"
  } >"$log.failed"
  cat "$log.failed"
  return 1
}
export -f run_one

# The programs that took longest at the last pass start first, so that no
# long one starts last; the others follow by name.
order=$build/Testing/whole/order
programs=()
for program in "$build"/tests/test_*; do
  [[ -f $program && -x $program ]] && programs+=("$program")
done
rm -f "$build"/Testing/whole/*.failed "$build/Testing/whole/order.new"
status=0
{
  for program in "${programs[@]}"; do
    seconds=$(grep -s "^$(basename "$program") " "$order" | cut -d' ' -f2 || true)
    echo "${seconds:-0} $program"
  done
} | sort -k1,1nr | cut -d' ' -f2- |
  xargs -d '\n' -P "$jobs" -I{} bash -c 'start=$SECONDS; run_one "$1" "$2" "$3" "$4"; s=$?;
    echo "$(basename "$1") $((SECONDS - start))" >>"$3/Testing/whole/order.new"; exit $s' _ {} "$limit" "$build" "$grace" ||
  status=1
[[ -f $build/Testing/whole/order.new ]] && mv "$build/Testing/whole/order.new" "$order"
exit "$status"
