#!/usr/bin/env bash
# Builds the whole program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test under Xvfb.
# Undefined behaviour stops the test that meets it (no recovery), so it fails
# like a crash. Leaks inside system libraries (GL drivers, X11, SDL, ...) are
# silenced by tools/lsan_suppressions.txt, which names those libraries only;
# a leak in our own code still fails. Checks of library calls made from
# inside a system library on its own memory are silenced by
# tools/asan_suppressions.txt, which names such library functions only.
# Exits non-zero when anything fails.
#
#   bash tools/sanitize.sh [ctest arguments...]   e.g. -R xfile (then only those)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash tools/install_deps.sh

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Every program keeps the software GL driver loaded to the end, so that the
# blocks it holds for the process are seen as held (see the source).
mkdir -p build-asan
cc -O2 -Wall -Wextra -c tools/sanitize_keep_gl_driver.c -o build-asan/keep_gl_driver.o
# Benchmarks are left out: they measure speed, which the sanitizers distort.
# A test runs several times as long under the sanitizers: each has 1200 s
# of its own (300 in a plain build), and each program run whole an hour.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORRIN_BUILD_BENCH=OFF -DKORRIN_TEST_SECONDS=1200 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined $root/build-asan/keep_gl_driver.o" > /dev/null

# The leak check finds the thread-local blocks of libraries loaded later
# (the GL driver's LLVM) through the thread's own table of them, not through
# the runtime's record of each block (intercept_tls_get_addr=0). That record
# takes a block's size from a header of an old C library that it looks for
# 16 bytes before the block; a block that starts 16 bytes into a page, as
# the allocator places some, has the allocator's own chunk header there, and
# the leak check then scans from about address 0x11cb and dies ("Tracer
# caught signal 11") in the runs where the driver's block lands so.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0:suppressions=$root/tools/asan_suppressions.txt"
export LSAN_OPTIONS="suppressions=$root/tools/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The data generator runs during the build, so it is checked as well.
cmake --build build-asan

cd build-asan
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
status=0
# Each test alone, as ctest runs it; half the cores, as the sanitizers take
# several times the memory and time of a plain build.
jobs=$(( $(nproc) / 2 )); [ "$jobs" -ge 1 ] || jobs=1
"${xvfb[@]}" ctest --output-on-failure --timeout 1800 -j "$jobs" "$@" || status=1

# Then each program whole from the data tree, as tools/test.sh does.
if [ $# -eq 0 ]; then
  bash "$root/tools/run_tests_whole.sh" . 3600 || status=1
fi
exit "$status"
