#!/usr/bin/env bash
# Instructions per small request of the whole reference server (HTTP, SOAP and the loops),
# under callgrind: one curl posting N1, then N2 requests over one kept-alive connection to a
# fresh server each time; the difference divided by N2 - N1 cancels start-up and the
# connection. Prints the figure and leaves both profiles in OUT_DIR for callgrind_annotate.
# Installs Debian's curl and valgrind when missing; never run by ctest or CI.
#   bench/server_callgrind.sh [BUILD_DIR] [echoString|echoStructArray] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
operation=${2:-echoString}
out=${3:-$(mktemp -d)}
counts=(100 600)
port=$((20000 + RANDOM % 20000))
server=$build/bin/velt-echo-server
mkdir -p "$out"
for tool in curl valgrind; do command -v "$tool" >/dev/null || apt-get install -y "$tool" >/dev/null; done

envelope() { # BODY
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"><SOAP-ENV:Body>%s</SOAP-ENV:Body></SOAP-ENV:Envelope>' "$1"
}
if [ "$operation" = echoString ]; then
    inner='<inputString>hello world</inputString>'
else
    inner=
    for ((i = 0; i < 100; ++i)); do
        inner+="<structArray><varString>record $i</varString><varInt>$i</varInt><varFloat>$i.5</varFloat></structArray>"
    done
fi
envelope "<ns1:$operation xmlns:ns1=\"http://soapinterop.org/\">$inner</ns1:$operation>" >"$out/request.xml"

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
