#!/usr/bin/env bash
# Installs the build into a fresh prefix, moves the installed tree elsewhere, and there,
# as a tester would: builds a client of one's own with pkg-config and with CMake, builds
# the installed example, and runs all of them against the installed reference server.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

cmake --install "$build" --prefix "$work/installed" >/dev/null
# Everything goes under the prefix given, the server's unit and settings file included.
outside=$(grep -v "^$work/installed/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
grep -q "/lib/systemd/system/velt-echo-server.service$" "$build/install_manifest.txt" || fail "the unit is not installed"
# Nothing in the installed tree may depend on where it was installed.
mv "$work/installed" "$work/moved"
prefix=$work/moved
for program in echocore echonest echoflat velt-interop velt-echo-server; do
  [ -x "$prefix/bin/$program" ] || fail "missing $program"
done

"$prefix/bin/velt-echo-server" --listen 127.0.0.1:0 --strict >"$work/server.out" &
server=$!
base=$("$source/../../scripts/listening-url.sh" "$work/server.out") || fail "the installed reference server did not start"
endpoint=$base/velt/baseDL

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name veltclient.pc)")
flags=$(pkg-config --cflags --libs veltclient)
libdir=$(pkg-config --variable=libdir veltclient)
[ -f "$libdir/libveltclient.so.1" ] || fail "pkg-config's libdir $libdir holds no libveltclient.so.1"
# The installed headers are plain C++17 for both compilers. The program finds the library
# by LD_LIBRARY_PATH, or by an RPATH given at the link: the two ways the README tells.
# shellcheck disable=SC2086
g++ -std=c++17 -pedantic-errors -Wall -Wextra -Werror -o "$work/own_client_gcc" "$source/own_client.cpp" $flags
out=$(LD_LIBRARY_PATH=$libdir "$work/own_client_gcc" "$endpoint") || fail "own client built with g++ printed: $out"
# shellcheck disable=SC2086
clang++ -std=c++17 -pedantic-errors -Wall -Wextra -Werror -o "$work/own_client_clang" "$source/own_client.cpp" \
  $flags -Wl,-rpath,"$libdir"
out=$("$work/own_client_clang" "$endpoint") || fail "own client built with clang++ printed: $out"

cmake -S "$source/cmake_client" -B "$work/cmake_client" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake_client" >/dev/null
out=$("$work/cmake_client/own_client" "$endpoint") || fail "own client built with CMake printed: $out"

examples=$prefix/share/doc/velt/examples
[ -f "$examples/echostring.cpp" ] || fail "the example is not installed"
cmake -S "$examples" -B "$work/examples" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/examples" >/dev/null
out=$("$work/examples/echostring" "$endpoint" "Hello, <world> & all") || fail "the example printed: $out"
[ "$out" = "echoed: Hello, <world> & all" ] || fail "the example printed: $out"
out=$("$work/examples/echostring" "$base/velt/nowhere" "Hello") && fail "the example took a 404 for an echo: $out"
case $out in
  "failed: HTTP status 404"*) ;;
  *) fail "the example's failure printed: $out" ;;
esac
echo "installed, moved, and built and ran clients and the example against it"
