#!/usr/bin/env bash
# Each program's --help and its man page's OPTIONS section name the same options. A program
# that answered --help has it, whether or not its text lists it.
set -euo pipefail
bin=$1
pages=$2
shift 2
# The options a text names: -x or --word, not part of a longer word (velt-echo-server).
options() { grep -oP '(?<![\w-])(--[a-z][a-z0-9-]*|-[a-zA-Z])(?![\w-])' | sort -u; }
passed=0 failed=0
for program in "$@"; do
  help=$( { "$bin/$program" --help; echo --help; } | options)
  # The OPTIONS section of the scdoc source: from its heading to the next one.
  page=$(sed -n '/^# OPTIONS$/,/^# /{/^# /!p}' "$pages/$program.1.scd" | options)
  if [ "$help" = "$page" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "$program: --help and the man page name different options:"
    diff <(echo "$help") <(echo "$page") | sed -n 's/^</  only in --help:/p; s/^>/  only in the man page:/p'
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
