#!/usr/bin/env bash
# Installs what is missing, builds the suite and starts one of its programs:
#   ./run.sh            the level editor (vantor)
#   ./run.sh NAME ...   another program: vantor1, mirel, dappen, pemrose, tolvh2, tolvins-setup
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
bin="${SUITE_BUILD_DIR:-$top/build}/bin"
name="${1:-vantor}"
[ $# -gt 0 ] && shift
if [ ! -x "$bin/$name" ]; then
  echo "'$name' is not built yet. Programs built so far:" >&2
  found=0
  for f in "$bin"/*; do
    if [ -f "$f" ] && [ -x "$f" ] && [[ "$f" != *.so* ]]; then
      echo "  $(basename "$f")" >&2
      found=1
    fi
  done
  [ $found -eq 1 ] || echo "  (none yet)" >&2
  exit 1
fi
exec "$bin/$name" "$@"
