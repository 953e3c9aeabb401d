#!/usr/bin/env bash
# Builds the whole program and its tests with ThreadSanitizer into
# build-tsan/ and runs the tests under Xvfb. A data race stops the test that
# meets it (halt_on_error), so it fails like a crash. Exits non-zero when
# anything fails.
#
#   bash tools/tsan.sh [ctest arguments...]   e.g. -R ocean_sky (then only those)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh

# Benchmarks are left out: they measure speed, which the checking distorts.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_BUILD_BENCH=OFF \
  -DKORRIN_BUILD_TSAN=ON > /dev/null
cmake --build build-tsan

# Races wholly inside the system's libraries are left out (tools/tsan.supp).
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
cd build-tsan
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
# Half the cores: the checked programs take several times the memory and
# time of a plain build.
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 1 ] || jobs=1
"${xvfb[@]}" ctest --output-on-failure --timeout 1800 -j "$jobs" "$@"
