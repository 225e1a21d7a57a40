#!/usr/bin/env bash
# Configures, builds and installs the runtime library alone, with every package beyond
# libcurl, expat and libsodium made unfindable: a REQUIRED find of any of them fails the configure.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

disabled=()
for package in LibXml2 Boost GTest Threads benchmark Doxygen nlohmann_json; do
  disabled+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done
cmake -S "$root" -B "$work/build" -DVELT_BUILD_SERVER=OFF -DVELT_BUILD_PROGRAMS=OFF -DBUILD_TESTING=OFF \
  "${disabled[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the library-only configure failed"; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log"; fail "the library-only build failed"; }
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null

[ ! -e "$work/prefix/bin" ] || fail "a library-only install holds programs: $(ls "$work/prefix/bin")"
[ ! -e "$work/prefix/share/doc/velt-tools" ] || fail "a library-only install holds the programs' package's documents"
for wanted in include/velt/Velt.h share/doc/velt/examples/echostring.cpp; do
  [ -f "$work/prefix/$wanted" ] || fail "a library-only install lacks $wanted"
done
for wanted in libveltclient.so.1 pkgconfig/veltclient.pc cmake/Velt/VeltConfig.cmake; do
  [ -n "$(find "$work/prefix" -path "*/$wanted")" ] || fail "a library-only install lacks $wanted"
done
echo "the library alone configured, built and installed with libcurl, expat and libsodium only"
