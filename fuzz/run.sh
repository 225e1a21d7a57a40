#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time from its seed corpus:
# the reply reader, the reference server's request path and its simple values' echoes, and
# velt-interop's judge of echoes.
# Fails on any crash, leak, failed check or sanitizer report, and prints each target's
# executions per second.
# Usage: fuzz/run.sh [seconds per target, default 60] [build dir, default build-fuzz beside fuzz/]
set -euo pipefail
fuzz=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
build=${2:-$fuzz/../build-fuzz}

CXX=${CXX:-clang++-14} cmake -S "$fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target reply_fuzzer request_fuzzer value_fuzzer judge_fuzzer >/dev/null

# Findings go to a scratch corpus and artifact folder, never into the committed seeds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run <target> <dictionary> <seed corpus>
run() {
  local target=$1 out="$work/$1"
  mkdir -p "$out/corpus"
  local status=0
  "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict="$2" -artifact_prefix="$out/" -print_final_stats=1 \
    "$out/corpus" "$3" >"$out/fuzz.log" 2>&1 || status=$?
  local runs speed
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/fuzz.log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/fuzz.log" | tail -1)
  echo "$target: ${runs:-0} inputs run (at most ${seconds} s), ${speed:-0} executions per second"
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$out/fuzz.log" >&2
    for artifact in "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*; do
      [ -e "$artifact" ] && cp "$artifact" "$build/$target-$(basename "$artifact")" &&
        echo "kept $build/$target-$(basename "$artifact")" >&2
    done
    return "$status"
  fi
}

run reply_fuzzer "$fuzz/reply.dict" "$fuzz/corpus"
run request_fuzzer "$fuzz/request.dict" "$fuzz/requests"
run value_fuzzer "$fuzz/value.dict" "$fuzz/values"
run judge_fuzzer "$fuzz/reply.dict" "$fuzz/corpus"
