#!/usr/bin/env bash
# Builds the suite's tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs them.
#
#   scripts/sanitize.sh [ctest arguments]          the core tests (no display), e.g. -R orvik
#   scripts/sanitize.sh --all [ctest arguments]    every test program, window tests included
#                                                  (on the offscreen platform)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUITE_ASAN_BUILD_DIR:-$top/build-asan}"
all=0
if [ "${1:-}" = "--all" ]; then
  all=1
  shift
fi
"$top/scripts/install-deps.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR=1
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
if [ "$all" = 1 ]; then
  # The window tests start the suite's programs (batrun, the editors) too: build everything.
  cmake --build "$build" -j "${SANITIZE_BUILD_JOBS:-4}"
else
  cmake --build "$build" --target core_tests -j "${SANITIZE_BUILD_JOBS:-4}"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
if [ "$all" = 1 ]; then
  ctest --output-on-failure -j "${SANITIZE_TEST_JOBS:-4}" "$@"
else
  ctest -L core --output-on-failure -j "${SANITIZE_TEST_JOBS:-4}" "$@"
fi
