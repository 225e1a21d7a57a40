#!/usr/bin/env bash
# The server's systemd unit: systemd-analyze verifies it without a word (it also looks up
# the man page its Documentation= names, in MANPATH), and its sandbox stays within the
# exposure it has (1.1 of 10 when written; what is left open is what the server needs:
# Internet sockets, the host's network, the real root).
set -euo pipefail
unit=$1
export MANPATH=$2
said=$(systemd-analyze verify "$unit" 2>&1) || { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "systemd-analyze verify has remarks:"; echo "$said"; exit 1; }
systemd-analyze security --offline=yes --threshold=20 "$unit" >/dev/null ||
  { systemd-analyze security --offline=yes "$unit" | grep -v '✓'; exit 1; }
echo "1 passed, 0 failed"
