#!/usr/bin/env bash
# Builds the gSOAP echo server for bench/server_compare.sh into OUT_DIR (default
# build-gsoap): stubs generated from wsdl/baseDL.wsdl, linked with Debian's libgsoap++.
# Installs Debian's gsoap and libgsoap-dev when missing; never part of the project's build.
#   bench/gsoap/build.sh [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mkdir -p "${1:-$root/build-gsoap}" && cd "${1:-$root/build-gsoap}" && pwd)

if ! command -v wsdl2h >/dev/null || ! command -v soapcpp2 >/dev/null || [ ! -f /usr/include/stdsoap2.h ]; then
    apt-get install -y gsoap libgsoap-dev >/dev/null
fi

cd "$out"
wsdl2h -o baseDL.h "$root/wsdl/baseDL.wsdl" >/dev/null 2>&1
soapcpp2 -j -S -L -x -I/usr/share/gsoap/import baseDL.h >/dev/null 2>&1
c++ -std=c++17 -O2 -DNDEBUG -DWITH_PURE_VIRTUAL -I. -o velt-gsoap-echo-server "$root/bench/gsoap/GsoapEchoServer.cpp" \
    soapC.cpp soapInteropTestDocLitBindingService.cpp $(pkg-config --cflags --libs gsoap++) -pthread
echo "$out/velt-gsoap-echo-server"
