#!/usr/bin/env bash
# Makes the Debian package from BUILD (as make package does), unpacks it
# into a scratch root and runs motes types from there: the packaged motes
# must find the packaged module under /usr. Also checks the package's
# dependencies (read from what the programs link) and where its files go.
#   package-test.sh BUILD WORK
set -euo pipefail
build=$1
work=$2
fail() { echo "package: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
package=$(find "$work" -maxdepth 1 -name 'motes_*.deb' | head -n 1)
[[ -n $package ]] || fail "cpack made no motes_*.deb in $work"
depends=$(dpkg-deb -f "$package" Depends)
for dependency in libc6 libstdc++6 libpng16-16 libwebp7 libpugixml1v5; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done

root="$work/root"
dpkg-deb -x "$package" "$root"
for path in usr/bin/motes usr/lib/libmotes.so.0 usr/include/motes/motes.h usr/lib/pkgconfig/motes.pc \
            usr/lib/cmake/motes/motesConfig.cmake usr/share/man/man1/motes.1 \
            usr/share/bash-completion/completions/motes usr/share/zsh/vendor-completions/_motes; do
  [[ -e $root/$path ]] || fail "the package has no /$path"
done
# Shipped stripped.
file -L "$root/usr/lib/libmotes.so.0" | grep -q ', stripped' || fail "the packaged module is not stripped"

expected=$("$build/motes" types)
env -u MOTES_MODULE "$root/usr/bin/motes" types > "$work/types" || fail "motes types fails from the scratch root"
[[ $(cat "$work/types") == "$expected" ]] || fail "motes types from the package: $(cat "$work/types")"
"$root/usr/bin/motes" --version | grep -q "module $root/usr/lib/libmotes.so.0:" ||
  fail "the packaged motes opens another module than the packaged one"
echo "package: $(basename "$package") installs and runs; Depends: $depends"
