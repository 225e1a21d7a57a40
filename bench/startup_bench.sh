#!/usr/bin/env bash
# A whole echocore run (start-up, 15 calls over one connection, exit) beside curl replaying
# the same 15 requests over one connection, both against the reference server, timed with
# hyperfine.
#   bench/startup_bench.sh [BUILD_DIR] [RUNS]     (SKIP_HYPERFINE=1: the instruction counts alone)
set -euo pipefail
build=${1:-build}
runs=${2:-100}
work=$(mktemp -d)
fifo="$work/listening"
mkfifo "$fifo"
"$build/bin/velt-echo-server" --listen 127.0.0.1:0 >"$fifo" &
server=$!
trap 'kill "$server" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
read -r _ _ url <"$fifo"
port=${url##*:}

# The requests echocore sends, taken from its trace: each one's SOAPAction and body.
VELT_TRACE="$work/trace" "$build/bin/echocore" 127.0.0.1 "$port" </dev/null >/dev/null
awk -v dir="$work" -v url="$url/velt/baseDL" 'BEGIN { RS = "\n==== "; n = 0 }
/^request / {
    head_end = index($0, "\r\n\r\n")
    head = substr($0, 1, head_end)
    body = substr($0, head_end + 4)
    n++
    file = sprintf("%s/request%02d.xml", dir, n)
    printf "%s", body > file
    close(file)
    match(head, /SOAPAction: [^\r]*/)
    action = substr(head, RSTART + 12, RLENGTH - 12)
    gsub(/"/, "\\\"", action)
    if (n > 1) print "next" >> (dir "/curl.conf")
    printf "url = \"%s\"\ndata-binary = \"@%s\"\noutput = \"/dev/null\"\n", url, file >> (dir "/curl.conf")
    printf "header = \"Content-Type: text/xml; charset=utf-8\"\nheader = \"SOAPAction: %s\"\nheader = \"Expect:\"\n", action >> (dir "/curl.conf")
}
END { print n " requests" > "/dev/stderr" }' "$work/trace"

# hyperfine gives the commands an empty standard input, so echocore's final read ends at once.
[ -n "${SKIP_HYPERFINE:-}" ] || hyperfine --warmup 5 --runs "$runs" -N --command-name echocore --command-name "curl -K" \
    "$build/bin/echocore 127.0.0.1 $port" "curl -s -K $work/curl.conf"

# Wall time on a shared machine varies by more than the difference sought; the instructions
# of one whole run, dynamic loading included, do not.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" </dev/null >/dev/null 2>&1
    awk '/^summary:/ {print $2}' "$work/callgrind.out"
}
echo "instructions of one run (callgrind):"
echo "  echocore: $(instructions "$build/bin/echocore" 127.0.0.1 "$port")"
echo "  curl -K:  $(instructions curl -s -K "$work/curl.conf")"
