#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ and runs one target or all of them, one after the other.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]      (default: all, 600 seconds each)
#   scripts/fuzz.sh --build                     only build
#
# New corpus entries and every crash, leak, timeout or out-of-memory input are kept outside
# the tree, in $SUITE_FUZZ_DIR (default: ../fuzz-work beside the checkout), one folder per
# target: corpus/ and artifacts/. A finding is fixed in the reader and its input copied to
# fuzz/regressions/TARGET/, which the normal build replays (CTest fuzz_replay).
#
# FUZZ_TIMEOUT (seconds, default 1) marks an input as a hang; on a crowded machine wall-clock
# time runs long, so a larger value with a replay of the input tells a real hang. FUZZ_MAX_LEN
# (default 65536) caps the input size: a smaller cap keeps text formats quick.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUITE_FUZZ_BUILD_DIR:-$top/build-fuzz}"
work="${SUITE_FUZZ_DIR:-$(dirname "$top")/fuzz-work}"
target="${1:-all}"
seconds="${2:-600}"

"$top/scripts/install-deps.sh" --fuzz

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR=1
flags="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSUITE_FUZZ=ON -DSUITE_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
# FUZZ_NO_BUILD=1 runs the targets as built (several runs side by side share one build).
[ "${FUZZ_NO_BUILD:-0}" = 1 ] || cmake --build "$build" --target fuzz_all -j "${FUZZ_BUILD_JOBS:-4}"
[ "$target" = "--build" ] && exit 0

# The sanitizer keeps up to 256 MB of freed memory to catch late uses; beside libFuzzer's own
# corpus that reaches the 512 MB limit on long runs of small readers, so it keeps less here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_one() {
  local name="$1" dict seeds
  dict="$(awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$build/fuzz/targets.txt")"
  seeds="$(awk -F'\t' -v n="$name" '$1 == n { print $3 }' "$build/fuzz/targets.txt")"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  local args=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-1}" -rss_limit_mb=512 -malloc_limit_mb=512
              -max_len="${FUZZ_MAX_LEN:-65536}" -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  # libFuzzer reads folders only: the seed files are gathered into one, made afresh.
  rm -rf "$work/$name/seeds" && mkdir -p "$work/$name/seeds"
  IFS='|' read -r -a more <<< "$seeds"
  for s in "${more[@]}"; do
    if [ -d "$s" ]; then cp -r "$s/." "$work/$name/seeds/"; elif [ -f "$s" ]; then cp "$s" "$work/$name/seeds/"; fi
  done
  local inputs=("$work/$name/corpus" "$work/$name/seeds")
  echo "== $name for ${seconds}s"
  local log="$work/$name/run-$(date +%Y%m%d-%H%M%S).log"
  (cd "$work/$name" && nice -n 10 "$build/fuzz/fuzz_$name" "${args[@]}" "${inputs[@]}") 2>&1 | tee "$log" | grep -E '^(#[0-9]+ +DONE|Done|==[0-9]+==ERROR|SUMMARY|stat::)' || true
}

if [ "$target" = "all" ]; then
  for name in $(cut -f1 "$build/fuzz/targets.txt"); do run_one "$name"; done
else
  run_one "$target"
fi
