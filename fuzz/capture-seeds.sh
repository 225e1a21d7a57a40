#!/usr/bin/env bash
# Captures real messages for the seed corpora: runs the three clients against the reference
# server with tracing on and keeps each reply body as fuzz/corpus/<client>-<n>.xml, and each
# request as fuzz/requests/<client>-<n>.txt in the request fuzzer's form: the path, the
# SOAPAction value and the body, one after the other on their own lines.
# Usage: fuzz/capture-seeds.sh <build dir of the main project>
set -euo pipefail
fuzz=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: $0 <build dir>}" && pwd)
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/velt-echo-server" --listen 127.0.0.1:0 >"$work/server.out" 2>/dev/null &
server_pid=$!
url=$("$fuzz/../scripts/listening-url.sh" "$work/server.out") || { echo "the reference server did not start" >&2; exit 1; }
port=${url##*:}

for name in echocore echonest echoflat; do
  VELT_TRACE="$work/$name.trace" "$build/bin/$name" 127.0.0.1 "$port" </dev/null >/dev/null
  # A reply starts at its "==== reply" line; its body follows the blank line after the headers.
  awk -v out="$fuzz/corpus/$name" '
    function flush() {
      if (state == "body") { sub(/\n\n$/, "", body); file = sprintf("%s-%02d.xml", out, ++count); printf "%s", body > file; close(file) }
      state = ""; body = ""
    }
    /^==== / { flush(); if ($2 == "reply") state = "head"; next }
    state == "head" { if ($0 == "" || $0 == "\r") state = "body"; next }
    state == "body" { body = body $0 "\n" }
    END { flush() }' "$work/$name.trace"
  awk -v out="$fuzz/requests/$name" '
    function flush() {
      if (state == "body") { sub(/\n\n$/, "", body); file = sprintf("%s-%02d.txt", out, ++count); printf "%s\n%s\n%s", path, action, body > file; close(file) }
      state = ""; body = ""; action = ""
    }
    /^==== / { flush(); if ($2 == "request") state = "head"; next }
    state == "head" && /^POST / { path = $2; next }
    state == "head" && /^SOAPAction: / { action = substr($0, 13); sub(/\r$/, "", action); next }
    state == "head" { if ($0 == "" || $0 == "\r") state = "body"; next }
    state == "body" { body = body $0 "\n" }
    END { flush() }' "$work/$name.trace"
done
ls "$fuzz/corpus" "$fuzz/requests" | wc -l
