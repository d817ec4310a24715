#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test.
# Does nothing when all are present. With --tests: also the locale the tests run in once more
# (test.sh). With --fuzz: also clang with libFuzzer and the sanitizer run-times, for
# scripts/fuzz.sh only (the suite itself builds with g++).
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config python3
  qt6-base-dev libgl-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # giflib for the GIF benchmark; independent readers used by the tests
  libgif-dev
  # OSMesa (Mesa's llvmpipe) for the rasteriser's side-by-side benchmark
  libosmesa6-dev
  imagemagick netpbm giflib-tools python3-pil
  # a fixed font that fontconfig does not flag as fixed pitch (common on desktops): the window
  # tests measure glyphs instead of trusting the flag, and run with it
  fonts-noto-mono
  # assimp: the peer the model-loading benchmark compares with (built only when found)
  libassimp-dev
  # the real map compiler (../shared/peers/map-compiler/qbsp) that judges exported maps needs it
  libtbb12
)
tests=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-14 libclang-rt-14-dev llvm-14) ;;
    --tests) tests=1 ;;
  esac
done

# The tests run once more in a language that writes a decimal comma, as many users' desktops do.
test_locale=de_DE.UTF-8
have_test_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
if [ $tests -eq 1 ] && ! have_test_locale; then
  packages+=(locales)
fi

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    return 1
  fi
}

generate_test_locale() {
  { [ $tests -eq 0 ] || have_test_locale; } && return 0
  if ! as_root sh -c "sed -i 's/^# *\($test_locale UTF-8\)/\1/' /etc/locale.gen &&
      { grep -qx '$test_locale UTF-8' /etc/locale.gen || echo '$test_locale UTF-8' >> /etc/locale.gen; } &&
      locale-gen >/dev/null"; then
    echo "The locale $test_locale is missing and this user cannot generate it. Run as root:" >&2
    echo "  echo '$test_locale UTF-8' >> /etc/locale.gen && locale-gen" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  generate_test_locale
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "These packages are missing and this user cannot install them. Run as root:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
generate_test_locale
