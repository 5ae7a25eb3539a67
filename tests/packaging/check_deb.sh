#!/bin/sh
# Makes the Debian package of a build with cpack and checks what it holds: the program (which
# runs from the unpacked tree), the manual page, the three completions and the licences, under
# the project's version, with the shared libraries the program needs as dependencies.
#   check_deb.sh BUILD_DIR VERSION SCRATCH
set -eu
build=$1 version=$2 scratch=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: no package made"; exit 77; }
done
rm -rf "$scratch"
mkdir -p "$scratch"
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >cpack.log 2>&1) ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/mendwise_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = mendwise ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), expected $version"
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libicu*) ;; *) fail "no ICU among the dependencies: $depends" ;; esac
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected="./usr/bin/mendwise
./usr/share/bash-completion/completions/mendwise
./usr/share/doc/mendwise/LICENSE
./usr/share/doc/mendwise/THIRD-PARTY.md
./usr/share/fish/vendor_completions.d/mendwise.fish
./usr/share/man/man1/mendwise.1
./usr/share/zsh/vendor-completions/_mendwise"
[ "$files" = "$expected" ] || fail "package files:
$files"
dpkg-deb -x "$deb" "$scratch/root"
out=$("$scratch/root/usr/bin/mendwise" --version | head -n 1)
[ "$out" = "MendWise v$version" ] || fail "--version said: $out"
rm -rf "$scratch"
echo "$(basename "$deb"): files, version and dependencies as expected"
