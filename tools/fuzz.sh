#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a given time.
#
#   bash tools/fuzz.sh [seconds per target, default 300] [targets at once, default 1] [target names...]
#
# Each target starts from its seeds in fuzz/corpus/<target>; what it grows is
# kept in build-fuzz/corpus/<target> (never in the repository) and reused by
# the next run. A finding leaves its input as build-fuzz/findings/<target>/
# crash-*, leak-*, oom-* or timeout-* and its report in
# build-fuzz/logs/<target>.log. Exits non-zero when any target found anything
# or could not run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-300}
parallel=${2:-1}
shift $(( $# < 2 ? $# : 2 ))

bash tools/install_deps.sh
# clang and its runtime libraries (libFuzzer, the sanitizers).
need=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}"
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_BUILD_FUZZ=ON \
  -DKORRIN_BUILD_TESTS=OFF -DKORRIN_BUILD_BENCH=OFF > /dev/null
cmake --build build-fuzz --target fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in build-fuzz/fuzz/fuzz_*; do
    name=$(basename "$f"); name=${name#fuzz_}
    [ "$name" = make_seeds ] || targets+=("$name")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/logs

run_target() {
  local name=$1
  local program="$root/build-fuzz/fuzz/fuzz_$name"
  local corpus="$root/build-fuzz/corpus/$name" findings="$root/build-fuzz/findings/$name"
  local log="$root/build-fuzz/logs/$name.log"
  if [ ! -x "$program" ]; then
    echo "$name: no such target" > "$log"
    return 1
  fi
  mkdir -p "$corpus" "$findings"
  # One input may take at most 10 s and 2 GB; a larger picture or model is
  # a finding, as the program would stall or run out of memory on it.
  "$program" "$corpus" "$root/fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 > "$log" 2>&1
}

failed=()
pids=()
names=()
wait_one() {
  local pid=${pids[0]} name=${names[0]}
  pids=("${pids[@]:1}"); names=("${names[@]:1}")
  if wait "$pid"; then
    echo "$name: clean, $(grep -E '^stat::number_of_executed_units' "build-fuzz/logs/$name.log" | awk '{print $2}') runs," \
      "$(grep -oE 'cov: [0-9]+' "build-fuzz/logs/$name.log" | tail -1)"
  else
    echo "$name: FOUND SOMETHING, see build-fuzz/logs/$name.log"
    failed+=("$name")
  fi
}
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!); names+=("$name")
  [ ${#pids[@]} -lt "$parallel" ] || wait_one
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]}"
  exit 1
fi
echo "all ${#targets[@]} targets clean"
