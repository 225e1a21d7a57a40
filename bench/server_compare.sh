#!/usr/bin/env bash
# The reference echo server beside a gSOAP echo server of the same WSDL (bench/gsoap), in one
# run: wrk posting echoString or echoStructArray (100 records) over kept-alive connections at
# 1, 16 and 64 connections, the two servers alternating, ROUNDS rounds, medians printed with
# their ratio. wrk runs on 4 CPUs and each server on the same other 8 (fewer on a smaller
# machine); before measuring, each server's answer to the request is checked to be the echo.
#   bench/server_compare.sh [BUILD_DIR] [SECONDS] [ROUNDS]
# Installs Debian's wrk, curl and gsoap when missing; never run by ctest or CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-4}
rounds=${3:-3}
connections=(1 16 64)
records=100

for tool in wrk curl; do command -v "$tool" >/dev/null || apt-get install -y "$tool" >/dev/null; done
gsoap_server=$("$root/bench/gsoap/build.sh" "$build/gsoap" | tail -1)
reference_server=$build/bin/velt-echo-server
[ -x "$reference_server" ] || cmake --build "$build" --target velt-echo-server >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# CPUs: wrk on the first 4, the servers on the next 8; halves on a machine under 12 CPUs,
# no pinning on one CPU.
cpus=$(nproc)
if [ "$cpus" -ge 12 ]; then
    wrk_cpus=0-3 server_cpus=4-11 wrk_threads=4
elif [ "$cpus" -ge 2 ]; then
    half=$((cpus / 2))
    wrk_cpus=0-$((half - 1)) server_cpus=$half-$((cpus - 1)) wrk_threads=$half
else
    wrk_cpus= server_cpus= wrk_threads=1
fi
pinned() { # CPUS COMMAND...
    local cpu_list=$1
    shift
    if [ -n "$cpu_list" ]; then taskset -c "$cpu_list" "$@"; else "$@"; fi
}

[ -x "$build/bench/bench_request_body" ] || cmake --build "$build" --target bench_request_body >/dev/null
request_body() { "$build/bench/bench_request_body" "$@"; }
request_body echoString >"$tmp/echoString.xml"
request_body echoStructArray "$records" >"$tmp/echoStructArray.xml"

cat >"$tmp/post.lua" <<'LUA'
local file = assert(io.open(os.getenv("BODY_FILE"), "rb"))
wrk.method = "POST"
wrk.body = file:read("a")
file:close()
wrk.headers["Content-Type"] = "text/xml; charset=utf-8"
wrk.headers["SOAPAction"] = '"baseDL#' .. os.getenv("OPERATION") .. '"'
LUA

start_server() { # NAME COMMAND...
    local name=$1
    shift
    # taskset itself in the background (it becomes the server), so that $! is the server.
    if [ -n "$server_cpus" ]; then
        taskset -c "$server_cpus" "$@" >"$tmp/$name.out" 2>&1 &
    else
        "$@" >"$tmp/$name.out" 2>&1 &
    fi
    pids+=($!)
    for _ in $(seq 100); do grep -q listening "$tmp/$name.out" && return; sleep 0.1; done
    echo "$name did not start" >&2
    exit 1
}
start_server gsoap "$gsoap_server" 0
start_server reference "$reference_server" --listen 127.0.0.1:0
listening_at() { sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$tmp/$1.out"; }
declare -A url=([reference]=$(listening_at reference)/velt/baseDL [gsoap]=$(listening_at gsoap)/)

# The answer must be a 200 holding the echo: the string, or every record.
check_answer() { # SERVER OPERATION
    local status
    status=$(curl -s -o "$tmp/answer" -w '%{http_code}' -H 'Content-Type: text/xml; charset=utf-8' \
        -H "SOAPAction: \"baseDL#$2\"" --data-binary @"$tmp/$2.xml" "${url[$1]}")
    if [ "$status" != 200 ] || ! request_body --check "$2" "$records" <"$tmp/answer"; then
        echo "$1 answered $2 with $status, not the echo:" >&2
        head -c 2000 "$tmp/answer" >&2
        exit 1
    fi
}

requests_per_second() { # SERVER OPERATION CONNECTIONS
    local threads=$((wrk_threads < $3 ? wrk_threads : $3)) out
    out=$(BODY_FILE=$tmp/$2.xml OPERATION=$2 pinned "$wrk_cpus" wrk -t"$threads" -c"$3" -d"${seconds}s" \
        -s "$tmp/post.lua" "${url[$1]}")
    # wrk counts answers other than 2xx and 3xx; any of them, or a socket error, voids the run,
    # so that a fast refusal is never taken for speed. (A response() hook would make wrk
    # read every body, slowing the client for both servers.)
    if grep -q 'Non-2xx\|Socket errors' <<<"$out"; then
        echo "$1 $2 at $3 connections: errors" >&2
        echo "$out" >&2
        exit 1
    fi
    awk '/^Requests\/sec:/ {printf "%.0f", $2}' <<<"$out"
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "# $(nproc) CPUs, wrk on ${wrk_cpus:-any}, servers on ${server_cpus:-any}; ${seconds} s per run, medians of $rounds rounds"
echo "| request | connections | reference server | gSOAP | ratio |"
echo "|---|---:|---:|---:|---:|"
for operation in echoString echoStructArray; do
    check_answer reference "$operation"
    check_answer gsoap "$operation"
    for c in "${connections[@]}"; do
        reference=() gsoap=()
        for ((round = 0; round < rounds; ++round)); do
            # Alternate which goes first, so that neither always meets the machine warmer.
            if ((round % 2 == 0)); then
                reference+=("$(requests_per_second reference "$operation" "$c")")
                gsoap+=("$(requests_per_second gsoap "$operation" "$c")")
            else
                gsoap+=("$(requests_per_second gsoap "$operation" "$c")")
                reference+=("$(requests_per_second reference "$operation" "$c")")
            fi
        done
        r=$(median "${reference[@]}") g=$(median "${gsoap[@]}")
        printf '| %s%s | %d | %s/s | %s/s | %.2fx |\n' "$operation" \
            "$([ "$operation" = echoStructArray ] && echo " ($records)")" "$c" "$r" "$g" "$(echo "$r / $g" | bc -l)"
    done
done
