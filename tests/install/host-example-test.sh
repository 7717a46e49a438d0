#!/usr/bin/env bash
# Builds examples/host against the staged install tree through pkg-config
# (with every warning an error: the headers must not give any) and through
# find_package(motes), runs both, and compares them: the same types, the
# same frame.
#   host-example-test.sh STAGE EXAMPLE_SOURCE WORK
set -euo pipefail
stage=$1
source=$2
work=$3
fail() { echo "host example: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/pkg-config"

PKG_CONFIG_PATH="$stage/lib/pkgconfig" make -s -C "$source" OUT="$work/pkg-config" \
  CXXFLAGS="-O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror"
LD_LIBRARY_PATH="$stage/lib" "$work/pkg-config/minimal_host" > "$work/pkg-config.out" ||
  fail "the pkg-config build fails: $(cat "$work/pkg-config.out")"

cmake -S "$source" -B "$work/find-package" -G Ninja -DCMAKE_PREFIX_PATH="$stage" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/find-package" >/dev/null
# The imported target's run path leads to the staged library.
"$work/find-package/minimal_host" > "$work/find-package.out" ||
  fail "the find_package build fails: $(cat "$work/find-package.out")"

cmp -s "$work/pkg-config.out" "$work/find-package.out" ||
  fail "the two builds disagree: $(diff "$work/pkg-config.out" "$work/find-package.out")"
grep -q '^effect ParticleEffect$' "$work/pkg-config.out" || fail "no ParticleEffect announced"
grep -Eq '^frame 49: [1-9][0-9]* particles, [1-9][0-9]* lit pixels' "$work/pkg-config.out" ||
  fail "nothing was drawn: $(cat "$work/pkg-config.out")"
grep -q '^every image given back$' "$work/pkg-config.out" || fail "images were not given back"
cat "$work/pkg-config.out"
