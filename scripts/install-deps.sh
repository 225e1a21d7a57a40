#!/usr/bin/env bash
# Installs the Debian packages that are missing: `install-deps.sh demo` those that the demo
# needs (building the library, the clients and the server), `install-deps.sh` or
# `install-deps.sh test` those and the rest that the tests, the benchmarks' libraries, the
# man pages and the Debian packages need (man-db: systemd-analyze verify reads the unit's
# man page). Does nothing when they are all there. The benchmark scripts install the tools
# they compare with themselves.
set -euo pipefail

# The demo's configure takes in velt-interop too (nlohmann-json3-dev), though it builds only
# the clients and the server.
demo_packages=(
  build-essential cmake pkg-config
  libcurl4-openssl-dev libexpat1-dev libsodium-dev
  libxml2-dev libboost-dev libgoogle-perftools-dev nlohmann-json3-dev
)
test_packages=(
  doxygen scdoc man-db lintian systemd file
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev
  php-cli php-soap
  clang libclang-rt-14-dev valgrind
  chromium python3-junitparser python3-yaml nodejs
)

mode=${1:-test}
case "$mode" in
  demo) packages=("${demo_packages[@]}") ;;
  test) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [demo|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Debian ships npm apart from nodejs; other builds of nodejs bring their own.
[ "$mode" = demo ] || command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A second reader of velt-interop's junit.xml for its tests, from npm, where the tests look
# for it.
[ "$mode" = demo ] && exit 0
npm_prefix="$HOME/.cache/velt/npm"
if [ ! -x "$npm_prefix/node_modules/.bin/junit2json" ]; then
  mkdir -p "$npm_prefix"
  npm install --prefix "$npm_prefix" --no-audit --no-fund --no-progress --no-save junit2json@4.0.0 </dev/null
fi
