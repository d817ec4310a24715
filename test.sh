#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs every test.
#
# The test programs run in random order, and each program's tests shuffled, so that a test
# that leans on what an earlier one left behind shows up; GoogleTest prints the seed
# ("Randomizing tests' orders with a seed of N"), and GTEST_RANDOM_SEED=N repeats that order.
# SUITE_TEST_FIXED_ORDER=1 runs them in their written order instead.
# Without arguments the programs whose tests choose a terminal window then run once more with
# the terminal choice flipped (SUITE_TERMINAL=none when it was not set, unset when it was), as
# users run the suite both ways, and then every test once more in a language that writes a
# decimal comma (de_DE.UTF-8) and a time zone far from UTC, as many users' desktops have.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh" --tests
"$top/scripts/build.sh"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
cd "${SUITE_BUILD_DIR:-$top/build}"
order=()
if [ -z "${SUITE_TEST_FIXED_ORDER:-}" ]; then
  order=(--schedule-random)
  export GTEST_SHUFFLE=1
fi
ctest --output-on-failure -j "$(nproc)" "${order[@]}" "$@"
if [ $# -eq 0 ]; then
  terminal_tests='^(platform_qt_tests|vantor_road_tests|vantor1_gui_tests)$'
  if [ -n "${SUITE_TERMINAL+set}" ]; then
    echo "== the terminal tests again without SUITE_TERMINAL"
    env -u SUITE_TERMINAL ctest --output-on-failure -j "$(nproc)" "${order[@]}" -R "$terminal_tests"
  else
    echo "== the terminal tests again with SUITE_TERMINAL=none"
    SUITE_TERMINAL=none ctest --output-on-failure -j "$(nproc)" "${order[@]}" -R "$terminal_tests"
  fi
  echo "== every test again in the locale de_DE.UTF-8 and the time zone Pacific/Chatham"
  LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 TZ=Pacific/Chatham ctest --output-on-failure -j "$(nproc)" "${order[@]}"
fi
