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
  chromium python3-junitparser python3-yaml nlohmann-json3-dev nodejs
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# Debian ships npm apart from nodejs; other builds of nodejs bring their own.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A second reader of velt-interop's junit.xml for its tests, from npm, where the tests look
# for it.
npm_prefix="$HOME/.cache/velt/npm"
if [ ! -x "$npm_prefix/node_modules/.bin/junit2json" ]; then
  mkdir -p "$npm_prefix"
  npm install --prefix "$npm_prefix" --no-audit --no-fund --no-progress --no-save junit2json@4.0.0 </dev/null
fi
