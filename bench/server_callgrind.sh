#!/usr/bin/env bash
# Instructions per small request of the whole reference server (HTTP, SOAP and the loops),
# under callgrind: one curl posting N1, then N2 requests over one kept-alive connection to a
# fresh server each time; the difference divided by N2 - N1 cancels start-up and the
# connection. Prints the figure and leaves both profiles in OUT_DIR for callgrind_annotate.
# The request is the comparator's (bench_request_body: SIZE records, items or bytes).
# Installs Debian's curl and valgrind when missing; never run by ctest or CI.
#   bench/server_callgrind.sh [BUILD_DIR] [OPERATION] [OUT_DIR] [SIZE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
operation=${2:-echoString}
out=${3:-$(mktemp -d)}
size=${4:-100}
counts=(100 600)
port=$((20000 + RANDOM % 20000))
server=$build/bin/velt-echo-server
mkdir -p "$out"
for tool in curl valgrind; do command -v "$tool" >/dev/null || apt-get install -y "$tool" >/dev/null; done

[ -x "$build/bench/bench_request_body" ] || cmake --build "$build" --target bench_request_body >/dev/null
"$build/bench/bench_request_body" "$operation" "$size" >"$out/request.xml"

total() { # COUNT -> instructions of the server's run
    local count=$1 profile=$out/callgrind.$operation.$1 url=http://127.0.0.1:$port/velt/baseDL args=()
    valgrind --tool=callgrind --callgrind-out-file="$profile" "$server" --listen 127.0.0.1:$port >/dev/null 2>"$profile.log" &
    local pid=$!
    for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.2; done
    for ((i = 0; i < count; ++i)); do
        args+=(--next -s -o /dev/null -H 'Content-Type: text/xml; charset=utf-8' -H "SOAPAction: \"baseDL#$operation\""
            --data-binary "@$out/request.xml" "$url")
    done
    curl "${args[@]:1}"
    kill -TERM "$pid"
    wait "$pid" || true
    grep -o 'refs: *[0-9,]*' "$profile.log" | tr -dc '0-9'
}
first=$(total "${counts[0]}")
second=$(total "${counts[1]}")
echo "$operation: $(((second - first) / (counts[1] - counts[0]))) instructions per request (profiles in $out)"
