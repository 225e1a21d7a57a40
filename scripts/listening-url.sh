#!/usr/bin/env bash
# Prints the URL a reference server just started announces in its output file LOG
# ("listening on http://ADDR:PORT"), waiting up to 10 s for it; fails when none comes.
# Usage: scripts/listening-url.sh LOG
set -euo pipefail
log=${1:?usage: $0 LOG}
for _ in $(seq 100); do
  url=$(sed -n 's|^listening on \(http://[^ ]*\)$|\1|p' "$log" | head -n 1)
  [ -n "$url" ] && { echo "$url"; exit 0; }
  sleep 0.1
done
exit 1
