#!/usr/bin/env bash
# Installs the Debian packages that the build, the demo and the tests need; does nothing
# when they are all there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config doxygen
  libcurl4-openssl-dev libxml2-dev libexpat1-dev libboost-dev libcpp-httplib-dev
  libsodium-dev libgoogle-perftools-dev
  libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev
  php-cli php-soap
  clang libclang-rt-14-dev valgrind
  chromium python3-junitparser
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
