#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build, run and test.
# Does nothing when all are present. With --fuzz: also clang with libFuzzer and the sanitizer
# run-times, for scripts/fuzz.sh only (the suite itself builds with g++).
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
  # assimp: the peer the model-loading benchmark compares with (built only when found)
  libassimp-dev
  # the real map compiler (../shared/peers/map-compiler/qbsp) that judges exported maps needs it
  libtbb12
)
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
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
