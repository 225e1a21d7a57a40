#!/usr/bin/env bash
# Per-call figures of bench_call against bench_echo_server: wall time per call, then
# instructions per call under callgrind, as the difference of two runs so that start-up and
# the first connection cancel out.
#   bench/call_bench.sh [BUILD_DIR] [STRING_CALLS] [ARRAY_CALLS] [BASE64_CALLS]
set -euo pipefail
build=${1:-build}
string_calls=${2:-2000}
array_calls=${3:-10}
base64_calls=${4:-20}
items=100000
bytes=1048576

fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/bench/bench_echo_server" 0 >"$fifo" &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$fifo" "$tmp"/callgrind.*; rmdir "$tmp" 2>/dev/null' EXIT
read -r _ _ url <"$fifo"
tmp=$(mktemp -d)

echo "== wall time ($url)"
"$build/bench/bench_call" "$url" string "$string_calls"
"$build/bench/bench_call" "$url" array "$array_calls" "$items"
"$build/bench/bench_call" "$url" base64 "$base64_calls" "$bytes"

# Total instructions of one run of bench_call under callgrind.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" "$build/bench/bench_call" "$url" "$@" \
        >/dev/null 2>&1
    awk '/^summary:/ {print $2}' "$tmp/callgrind.out"
}

echo "== instructions per call (callgrind)"
a=$(instructions string 10)
b=$(instructions string 110)
echo "echoString: $(( (b - a) / 100 ))"
a=$(instructions array 1 "$items")
b=$(instructions array 3 "$items")
echo "echoStringArray of $items items: $(( (b - a) / 2 ))"
a=$(instructions base64 1 "$bytes")
b=$(instructions base64 3 "$bytes")
echo "echoBase64 of $bytes bytes: $(( (b - a) / 2 ))"
