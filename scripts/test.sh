#!/usr/bin/env bash
# Sets everything up and runs all the tests: the normal build, then the whole suite again
# built with AddressSanitizer and UndefinedBehaviorSanitizer, then the server's tests that
# drive many connections under ThreadSanitizer, then the Debian packages (built, checked,
# installed, tried and purged), then bounded fuzzing runs of the reply reader and of the
# reference server's request path. Warnings are errors here. With CI=true, a missing test dependency
# fails the configure instead of leaving its tests out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

# BUILD_TESTING=ON: the demo configures the same folder without the tests.
"$root/scripts/build.sh" "$root/build" -DVELT_WERROR=ON -DBUILD_TESTING=ON
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" "$root/build-sanitize" -DVELT_SANITIZE=ON -DVELT_WERROR=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"

# The server under ThreadSanitizer: only it and the tests that drive it with many
# connections at once are built. Every process writes its reports to a file of its own, so
# that a race is caught also where a test does not look at how its server ended (at stop).
"$root/scripts/build.sh" "$root/build-tsan" -DVELT_TSAN=ON -DVELT_WERROR=ON --target velt-echo-server \
  server_http_test server_process_test server_hostile_test server_front_test server_crowded_test
tsan_reports="$root/build-tsan/tsan-reports"
rm -rf "$tsan_reports" && mkdir "$tsan_reports"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$tsan_reports/report" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" \
  -R '^server\.(FrontUnderLoad\.|CrowdedServer\.|Caps/FullServer\.|ServerHttp\.(ServesOneHundred|AnswersTenThousand|FaultsComeWith)|ServerProcess\.|Attacks/HostileClient\..*/(ManyKeptAliveClients|CostlyRequestsOn256Connections|LargeCostlyRequestsFromOneAddressLeaveAnothersServed))'
if [ -n "$(ls -A "$tsan_reports")" ]; then
  cat "$tsan_reports"/* >&2
  echo "ThreadSanitizer reported the above" >&2
  exit 1
fi

# The Debian packages: a Release build for /usr made into packages by CPack, lintian,
# installed with apt-get, the installed server answering the installed echocore, purged.
"$root/scripts/check-packages.sh" "$root/build-package"

"$root/fuzz/run.sh" 60 "$root/build-fuzz"
