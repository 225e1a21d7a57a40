#!/usr/bin/env bash
# Configures and builds the project into the folder given first; further arguments go to
# cmake's configure step, up to a --target, after which they name what to build (all when
# none is named).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
configure=()
while [ $# -gt 0 ] && [ "$1" != --target ]; do
  configure+=("$1")
  shift
done
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "$@"
