#!/usr/bin/env bash
# The reference echo server beside a gSOAP echo server of the same WSDL (bench/gsoap) and a
# limit server (nginx answering each request with the reference server's own reply bytes and
# doing no SOAP work), in one run: wrk posting one request per case over kept-alive
# connections, the servers alternating, ROUNDS rounds, medians of requests per second, CPU
# time per request and page faults per request printed with the ratios. Before measuring,
# each server's answer to each request is checked to be the echo.
#   bench/server_compare.sh [OPTIONS] [BUILD_DIR] [SECONDS] [ROUNDS]
# Options:
#   --cases "CASE..."       operation:size, default: echoString echoStructArray:100
#                           echoBase64:1048576 echoHexBinary:1048576 echoStringArray:1000
#                           echoStringArray:100000
#   --connections "N..."    default: 1 16 64
#   --wrk-cpus LIST         CPUs for wrk (taskset list), default 0-3
#   --server-cpus LIST      CPUs for each server, default 4-11 (halves below 12 CPUs)
#   --also NAME=PROGRAM     one more reference server to measure (an older build, say)
# Installs Debian's wrk, curl, nginx-light and gsoap when missing; never run by ctest or CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cases=(echoString echoStructArray:100 echoBase64:1048576 echoHexBinary:1048576 echoStringArray:1000
    echoStringArray:100000)
connections=(1 16 64)
wrk_cpus= server_cpus= also=()
while [ $# -gt 0 ]; do
    case $1 in
        --cases) read -ra cases <<<"$2" ;;
        --connections) read -ra connections <<<"$2" ;;
        --wrk-cpus) wrk_cpus=$2 ;;
        --server-cpus) server_cpus=$2 ;;
        --also) also+=("$2") ;;
        *) break ;;
    esac
    shift 2
done
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-4}
rounds=${3:-3}

# CPUs: wrk on the first 4, the servers on the next 8; halves on a machine under 12 CPUs,
# no pinning on one CPU. Given sets are taken as they are.
cpus=$(nproc)
if [ -z "$wrk_cpus" ] && [ -z "$server_cpus" ]; then
    if [ "$cpus" -ge 12 ]; then
        wrk_cpus=0-3 server_cpus=4-11
    elif [ "$cpus" -ge 2 ]; then
        half=$((cpus / 2))
        wrk_cpus=0-$((half - 1)) server_cpus=$half-$((cpus - 1))
    fi
fi
count_cpus() { # LIST -> how many CPUs it names (all when empty)
    [ -n "$1" ] || { nproc; return; }
    local n=0 part
    for part in ${1//,/ }; do
        if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
    done
    echo "$n"
}
server_pin=()
[ -z "$server_cpus" ] || server_pin=(taskset -c "$server_cpus")
wrk_threads=$(count_cpus "$wrk_cpus")
server_workers=$(count_cpus "$server_cpus")
pinned() { # CPUS COMMAND...
    local cpu_list=$1
    shift
    if [ -n "$cpu_list" ]; then taskset -c "$cpu_list" "$@"; else "$@"; fi
}

for tool in wrk curl; do command -v "$tool" >/dev/null || apt-get install -y "$tool" >/dev/null; done
command -v nginx >/dev/null || apt-get install -y nginx-light >/dev/null
gsoap_server=$("$root/bench/gsoap/build.sh" "$build/gsoap" | tail -1)
for target in velt-echo-server bench_request_body; do
    [ -x "$build/bin/$target" ] || [ -x "$build/bench/$target" ] || cmake --build "$build" --target "$target" >/dev/null
done
request_body() { "$build/bench/bench_request_body" "$@"; }

tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

for case in "${cases[@]}"; do request_body "${case%%:*}" "$( [[ $case == *:* ]] && echo "${case#*:}" || echo 0)" >"$tmp/$case.xml"; done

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
    "${server_pin[@]}" "$@" >"$tmp/$name.out" 2>&1 &
    pids+=($!)
    server_pid[$name]=$!
    for _ in $(seq 100); do grep -q listening "$tmp/$name.out" && return; sleep 0.1; done
    echo "$name did not start" >&2
    cat "$tmp/$name.out" >&2
    exit 1
}
declare -A server_pid url
listening_at() { sed -n 's/.*listening on \(http[^ ]*\).*/\1/p' "$tmp/$1.out"; }
servers=(reference gsoap)
start_server gsoap "$gsoap_server" 0
url[gsoap]=$(listening_at gsoap)/
start_server reference "$build/bin/velt-echo-server" --listen 127.0.0.1:0
url[reference]=$(listening_at reference)/velt/baseDL
for extra in "${also[@]}"; do
    start_server "${extra%%=*}" "${extra#*=}" --listen 127.0.0.1:0
    url[${extra%%=*}]=$(listening_at "${extra%%=*}")/velt/baseDL
    servers+=("${extra%%=*}")
done

# The answer must be a 200 holding the echo; the reference server's is kept for nginx.
check_answer() { # SERVER CASE
    local status operation=${2%%:*} size=0
    [[ $2 == *:* ]] && size=${2#*:}
    status=$(curl -s -o "$tmp/answer" -w '%{http_code}' -H 'Content-Type: text/xml; charset=utf-8' \
        -H "SOAPAction: \"baseDL#$operation\"" --data-binary @"$tmp/$2.xml" "${url[$1]}")
    if [ "$status" != 200 ] || ! request_body --check "$operation" "$size" <"$tmp/answer"; then
        echo "$1 answered $2 with $status, not the echo:" >&2
        head -c 2000 "$tmp/answer" >&2
        exit 1
    fi
    [ "$1" != reference ] || cp "$tmp/answer" "$tmp/$2.reply"
}
for case in "${cases[@]}"; do
    for server in "${servers[@]}"; do check_answer "$server" "$case"; done
done

# nginx: a location per case answering with the reference server's reply, a worker per
# server CPU. A reply that fits in one of nginx's configuration tokens (4 KiB) is its
# `return 200` text; a longer one is a file, served to a POST through the error page of the
# 405 the static module gives it (sendfile, descriptors kept open), after the whole request
# body has been read (the mirror's), as the other servers do: answered before its body's
# end, wrk would start the next request in the middle of it.
mkdir -p "$tmp/nginx/logs" "$tmp/nginx/replies"
port=$((20000 + RANDOM % 20000))
{
    [ "$(id -u)" != 0 ] || echo "user root;"
    echo "worker_processes $server_workers; daemon off; pid $tmp/nginx/nginx.pid; error_log $tmp/nginx/logs/error.log;"
    echo "events { worker_connections 1024; }"
    echo "http { access_log off; keepalive_requests 100000000; keepalive_timeout 300s; client_max_body_size 64m;"
    echo "  types { } default_type 'text/xml; charset=utf-8'; sendfile on; open_file_cache max=64;"
    echo "  server { listen 127.0.0.1:$port reuseport; root $tmp/nginx/replies;"
    for case in "${cases[@]}"; do
        cp "$tmp/$case.reply" "$tmp/nginx/replies/${case/:/-}"
        if [ "$(stat -c %s "$tmp/$case.reply")" -lt 3500 ] &&
            ! perl -0777 -ne 'exit(/[\$\x27\\\r\t]/ ? 0 : 1)' "$tmp/$case.reply"; then
            printf "    location = /%s { return 200 '%s'; }\n" "${case/:/-}" "$(perl -0777 -pe 's/\n/\\n/g' "$tmp/$case.reply")"
        else
            echo "    location = /${case/:/-} { mirror /read-body; mirror_request_body on; error_page 405 =200 \$uri; }"
        fi
    done
    echo "    location = /read-body { internal; return 204; }"
    echo "  }"
    echo "}"
} >"$tmp/nginx/nginx.conf"
"${server_pin[@]}" nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" >"$tmp/nginx.out" 2>&1 &
pids+=($!)
server_pid[nginx]=$!
url[nginx]=http://127.0.0.1:$port
for _ in $(seq 50); do curl -s -o /dev/null "${url[nginx]}/" && break; sleep 0.1; done
for case in "${cases[@]}"; do
    curl -s -o "$tmp/answer" -H 'Content-Type: text/xml; charset=utf-8' --data-binary @"$tmp/$case.xml" \
        "${url[nginx]}/${case/:/-}"
    cmp -s "$tmp/answer" "$tmp/$case.reply" || { echo "nginx does not answer $case with the reply" >&2; exit 1; }
done
servers+=(nginx)

# CPU time (clock ticks) and minor page faults of a server, its processes summed (nginx's
# workers are the master's children).
usage() { # SERVER -> "TICKS FAULTS"
    local pid=${server_pid[$1]} all
    all=$pid
    [ "$1" != nginx ] || all="$pid $(pgrep -P "$pid" | tr '\n' ' ')"
    for p in $all; do awk '{print $14 + $15, $10}' "/proc/$p/stat"; done | awk '{t += $1; f += $2} END {print t, f}'
}
ticks_per_second=$(getconf CLK_TCK)

run() { # SERVER CASE CONNECTIONS -> "RATE CPU_US_PER_REQUEST FAULTS_PER_REQUEST"
    local threads=$((wrk_threads < $3 ? wrk_threads : $3)) out before after target=${url[$1]}
    [ "$1" != nginx ] || target+=/${2/:/-}
    before=$(usage "$1")
    out=$(BODY_FILE=$tmp/$2.xml OPERATION=${2%%:*} pinned "$wrk_cpus" wrk -t"$threads" -c"$3" -d"${seconds}s" \
        -s "$tmp/post.lua" "$target")
    after=$(usage "$1")
    if ! kill -0 "${server_pid[$1]}" 2>/dev/null; then
        echo "$1 ended during $2 at $3 connections" >&2
        exit 1
    fi
    # wrk counts answers other than 2xx and 3xx; any of them, or a socket error, voids the run
    # (the server refuses that load: the cell says so), so that a fast refusal is never taken
    # for speed. (A response() hook would make wrk read every body, slowing the client for
    # every server.)
    if grep -q 'Non-2xx\|Socket errors' <<<"$out"; then
        echo "refused - -"
        return
    fi
    awk -v before="$before" -v after="$after" -v hz="$ticks_per_second" '
        /requests in/ {requests = $1}
        /^Requests\/sec:/ {rate = $2}
        END {
            split(before, b, " "); split(after, a, " ")
            printf "%.0f %.1f %.1f", rate, (a[1] - b[1]) * 1e6 / hz / requests, (a[2] - b[2]) / requests
        }' <<<"$out"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

header="| request | connections |"
rule="|---|---:|"
for server in "${servers[@]}"; do
    header+=" $server: rate, CPU/request, faults/request |"
    rule+="---:|"
done
echo "# $(nproc) CPUs, wrk on ${wrk_cpus:-any}, servers on ${server_cpus:-any}; ${seconds} s per run, medians of $rounds rounds"
echo "$header reference / gSOAP | reference / nginx |"
echo "$rule---:|---:|"
for case in "${cases[@]}"; do
    for c in "${connections[@]}"; do
        declare -A rates=() cpu=() faults=()
        for ((round = 0; round < rounds; ++round)); do
            # Each round starts with another server, so that none always meets the machine warmer.
            for ((k = 0; k < ${#servers[@]}; ++k)); do
                server=${servers[$(((k + round) % ${#servers[@]}))]}
                result=$(run "$server" "$case" "$c")  # a failed run ends the script here
                read -r r u f <<<"$result"
                rates[$server]+=" $r" cpu[$server]+=" $u" faults[$server]+=" $f"
            done
        done
        line="| ${case/:/ } | $c |"
        declare -A rate=()
        for server in "${servers[@]}"; do
            if [[ ${rates[$server]} == *refused* ]]; then
                rate[$server]=
                line+=" non-2xx answers or socket errors |"
                continue
            fi
            # shellcheck disable=SC2086
            rate[$server]=$(median ${rates[$server]})
            # shellcheck disable=SC2086
            line+=" $(printf "%'d" "${rate[$server]}")/s, $(median ${cpu[$server]}) us, $(median ${faults[$server]}) |"
        done
        for other in gsoap nginx; do
            if [ -n "${rate[reference]}" ] && [ -n "${rate[$other]}" ]; then
                line+=" $(echo "${rate[reference]} / ${rate[$other]}" | bc -l | xargs printf '%.2fx') |"
            else
                line+=" - |"
            fi
        done
        echo "$line"
        unset rates cpu faults rate
    done
done
