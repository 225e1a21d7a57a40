#!/usr/bin/env bash
# Installs the build into a fresh prefix and builds a client of one's own against it with
# pkg-config and with CMake, as a tester would.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in echocore echonest echoflat velt-echo-server; do
  [ -x "$prefix/bin/$program" ] || { echo "missing $program"; exit 1; }
done
pc=$(find "$prefix" -name veltclient.pc)
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --define-prefix --cflags --libs veltclient)
# The installed headers are plain C++17 for both compilers.
for compiler in g++ clang++; do
  # shellcheck disable=SC2086
  "$compiler" -std=c++17 -pedantic-errors -Wall -Wextra -Werror -o "$prefix/own_client" "$source/own_client.cpp" $flags
  out=$(LD_LIBRARY_PATH=$(dirname "$(find "$prefix" -name 'libveltclient.so' | head -n 1)") "$prefix/own_client")
  [ "$out" = ok ] || { echo "own client built with $compiler printed: $out"; exit 1; }
done

cmake -S "$source/cmake_client" -B "$prefix/cmake_client" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/cmake_client" >/dev/null
out=$("$prefix/cmake_client/own_client")
[ "$out" = ok ] || { echo "own client built with CMake printed: $out"; exit 1; }
echo "installed and built a client against it"
