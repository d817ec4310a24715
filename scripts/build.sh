#!/usr/bin/env bash
# Configures (once) and builds the whole suite into build/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUITE_BUILD_DIR:-$top/build}"
# Compiler cache hits across checkouts in other folders (CI clones afresh each time).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR=1
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" "$@"
