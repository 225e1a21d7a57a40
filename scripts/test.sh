#!/usr/bin/env bash
# Sets everything up and runs all the tests: the normal build, then the whole suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded fuzzing run of
# the reply reader. Warnings are errors here. With CI=true, a missing test dependency
# fails the configure instead of leaving its tests out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

"$root/scripts/build.sh" "$root/build" -DVELT_WERROR=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" "$root/build-sanitize" -DVELT_SANITIZE=ON -DVELT_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"

"$root/fuzz/run.sh" 60 "$root/build-fuzz"
