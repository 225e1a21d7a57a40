#!/usr/bin/env bash
# Installs the Debian packages that are missing: `install-deps.sh demo` those that the demo
# needs (building the library, the clients and the server), `install-deps.sh` or
# `install-deps.sh test` those and the rest that the tests, benchmarks, man pages and
# Debian packages need. Does nothing when they are all there.
set -euo pipefail

demo_packages=(
  build-essential cmake pkg-config
  libcurl4-openssl-dev libexpat1-dev libsodium-dev
  libxml2-dev libboost-dev libgoogle-perftools-dev
)
test_packages=(
  doxygen scdoc lintian systemd file
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev
  php-cli php-soap
  clang libclang-rt-14-dev valgrind
  chromium python3-junitparser
)

case "${1:-test}" in
  demo) packages=("${demo_packages[@]}") ;;
  test) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [demo|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
