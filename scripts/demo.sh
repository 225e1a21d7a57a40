#!/usr/bin/env bash
# The main job: installs what is missing, builds the three test clients and the reference
# echo server (only them: scripts/test.sh builds the rest in the same build folder),
# starts the server on a free loopback port, runs the clients against it and stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
step() { echo "==> $*"; }

step "installing the packages the demo needs (those missing, with apt-get)"
"$root/scripts/install-deps.sh" demo

# Without the tests, which need packages of their own: scripts/test.sh turns them on.
step "configuring $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
step "building echocore, echonest, echoflat and velt-echo-server"
cmake --build "$build" -j "$(nproc)" --target echocore echonest echoflat velt-echo-server

step "starting the reference server on 127.0.0.1, on a free port"
log=$(mktemp)
"$build/bin/velt-echo-server" --listen 127.0.0.1:0 >"$log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT

url=$("$root/scripts/listening-url.sh" "$log") || { echo "the reference server did not start" >&2; exit 1; }
address=${url#http://}
host=${address%:*}
port=${address##*:}
step "the reference server listens on http://$host:$port"

for client in echocore echonest echoflat; do
  step "running $client $host $port"
  # Each client reads one character at the end; the newline answers it.
  echo | "$build/bin/$client" "$host" "$port"
  echo
done
step "to test another server: build/bin/echocore HOST PORT (and build/bin/echonest, build/bin/echoflat)"
