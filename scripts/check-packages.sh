#!/usr/bin/env bash
# The Debian packages as a user meets them: built (scripts/package.sh, into the folder given),
# checked by lintian, installed with apt-get, tried (the installed server answers the
# installed echocore, and the installed example builds against the development package and
# calls it) and purged, leaving none of their files behind. Installs into the system: run
# as root or with sudo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-package}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
step() { echo "==> $*"; }

step "building the packages in $dir"
"$root/scripts/package.sh" "$dir" >/dev/null
debs=("$dir"/*.deb)
names=()
for deb in "${debs[@]}"; do names+=("$(dpkg-deb -f "$deb" Package)"); done

step "lintian ${names[*]}"
# No error and no warning, but these two:
# - initial-upload-closes-no-bugs: the changelog's entry closes no Debian bug, as the
#   packages are not uploaded to Debian (there is no ITP bug to close).
# - maintscript-calls-ldconfig: CPack writes a postinst and a postrm that call ldconfig for
#   any library under /usr/lib and has no switch to leave them out; the ldconfig trigger
#   (packaging/triggers) is there as well, so the calls only repeat it.
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs,maintscript-calls-ldconfig "${debs[@]}"

work=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q "${names[@]}" >/dev/null 2>&1 || true
}
trap cleanup EXIT

step "installing ${names[*]}"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${debs[@]}" >"$work/apt.log" ||
  { cat "$work/apt.log"; exit 1; }

step "the installed server answers the installed clients"
/usr/bin/velt-echo-server --listen 127.0.0.1:0 >"$work/server.log" &
server=$!
url=$("$root/scripts/listening-url.sh" "$work/server.log") ||
  { echo "the installed server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
port=${url##*:}
echo | /usr/bin/echocore 127.0.0.1 "$port" >"$work/echocore.out"
calls=$(grep -c '^invoking ' "$work/echocore.out")
if grep -q '^failed$' "$work/echocore.out" || [ "$calls" -ne 14 ]; then
  cat "$work/echocore.out" >&2
  echo "the installed echocore did not make its 14 calls, each successful" >&2
  exit 1
fi
cmake -S /usr/share/doc/velt/examples -B "$work/example" >/dev/null
cmake --build "$work/example" >/dev/null
"$work/example/echostring" "http://127.0.0.1:$port/velt/baseDL" Hello | grep -qx "echoed: Hello"
kill "$server"
wait "$server" 2>/dev/null || true
server=""

step "purging ${names[*]}"
files=()
for deb in "${debs[@]}"; do
  while read -r path; do files+=("${path#.}"); done < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}')
done
DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -q "${names[@]}" >"$work/apt.log" ||
  { cat "$work/apt.log"; exit 1; }
left=0
for path in "${files[@]}" /usr/share/doc/velt /usr/include/velt /usr/share/velt; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    echo "left behind: $path" >&2
    left=1
  fi
done
for name in "${names[@]}"; do
  if dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -qv "not-installed"; then
    echo "still known to dpkg: $name" >&2
    left=1
  fi
done
[ "$left" -eq 0 ]
step "the packages build, pass lintian, install, work and purge cleanly"
