#!/usr/bin/env bash
# The main job: sets everything up, starts the reference echo server on a free loopback
# port, runs the three test clients against it and stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build" >/dev/null

log=$(mktemp)
"$build/server/velt-echo-server" --listen 127.0.0.1:0 >"$log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$log"' EXIT

for _ in $(seq 100); do
  grep -q '^listening on ' "$log" && break
  sleep 0.1
done
address=$(sed -n 's|^listening on http://||p' "$log")
[ -n "$address" ] || { echo "the reference server did not start" >&2; exit 1; }
host=${address%:*}
port=${address##*:}

for client in base/echocore groupb/echonest flat/echoflat; do
  echo "===== ${client##*/} $host $port"
  # Each client waits for one key at the end; the newline answers it.
  echo | "$build/$client" "$host" "$port"
  echo
done
