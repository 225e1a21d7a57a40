#!/usr/bin/env bash
# Builds the reply reader fuzzer with clang and runs it for a bounded time from the seed
# corpus; fails on any crash, leak or sanitizer report, and prints the executions per second.
# Usage: fuzz/run.sh [seconds, default 60] [build dir, default build-fuzz beside fuzz/]
set -euo pipefail
fuzz=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-$fuzz/../build-fuzz}

CXX=${CXX:-clang++-14} cmake -S "$fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target reply_fuzzer >/dev/null

# Findings go to a scratch corpus and artifact folder, never into the committed seeds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
log="$work/fuzz.log"
status=0
"$build/reply_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict="$fuzz/reply.dict" -artifact_prefix="$work/" -print_final_stats=1 \
  "$work/corpus" "$fuzz/corpus" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
echo "reply_fuzzer: ${runs:-0} inputs run (at most ${seconds} s), ${speed:-0} executions per second"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] && cp "$artifact" "$build/" && echo "kept $build/$(basename "$artifact")" >&2
  done
  exit "$status"
fi
