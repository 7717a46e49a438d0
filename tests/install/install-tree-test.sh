#!/usr/bin/env bash
# Stages the install tree (cmake --install BUILD --prefix STAGE) and checks
# what a host developer and a user find there: the versioned module with its
# SONAME and links, headers that compile alone as C++17 without a warning,
# the pkg-config and CMake files, a motes that finds its module from its own
# folder (also in a moved copy of the tree) or through MOTES_MODULE, the man
# page and the completions.
#   install-tree-test.sh BUILD STAGE
set -euo pipefail
build=$1
stage=$2
fail() { echo "install tree: $*" >&2; exit 1; }

rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

for path in bin/motes lib/libmotes.so lib/libmotes.so.0 include/motes/motes.h lib/pkgconfig/motes.pc \
            lib/cmake/motes/motesConfig.cmake lib/cmake/motes/motesConfigVersion.cmake \
            lib/cmake/motes/motesTargets.cmake share/man/man1/motes.1 \
            share/bash-completion/completions/motes share/zsh/site-functions/_motes \
            share/doc/motes/host-sdk.md share/doc/motes/scene-format.md share/doc/motes/examples/host/main.cpp; do
  [[ -e $stage/$path ]] || fail "$path is missing"
done
[[ $(readlink "$stage/lib/libmotes.so") == libmotes.so.0 ]] || fail "libmotes.so does not lead to libmotes.so.0"
soname=$(readelf -d "$stage/lib/libmotes.so.0" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ $soname == libmotes.so.0 ]] || fail "SONAME is '$soname', not libmotes.so.0"
[[ -z $(find "$stage" -name '*faulty*') ]] || fail "a test module was installed"

# Every public header on its own, and all of them through motes.h.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for header in "$stage"/include/motes/*.h; do
  echo "#include <motes/$(basename "$header")>" > "$scratch/alone.cpp"
  c++ -std=c++17 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror -I"$stage/include" \
      -c "$scratch/alone.cpp" -o "$scratch/alone.o" || fail "motes/$(basename "$header") does not compile alone in C++17"
done

expected=$("$build/motes" types)
[[ $("$stage/bin/motes" types) == "$expected" ]] || fail "the staged motes does not list the module's types"
cp -a "$stage" "$scratch/moved"
[[ $("$scratch/moved/bin/motes" types) == "$expected" ]] || fail "a moved copy of the tree does not find its module"
"$scratch/moved/bin/motes" --version | grep -q "module $scratch/moved/lib/libmotes.so.0:" ||
  fail "the moved motes opens another module than its own"
faulty=$(MOTES_MODULE="$build/libmotes_faulty_module.so" "$stage/bin/motes" types)
[[ $faulty == *LeakyShape* ]] || fail "MOTES_MODULE is not what motes opens"
status=0
MOTES_MODULE="$scratch/none.so" "$stage/bin/motes" types 2>"$scratch/err" || status=$?
[[ $status -eq 2 ]] && grep -q "MOTES_MODULE=$scratch/none.so: no such file" "$scratch/err" ||
  fail "a MOTES_MODULE that is not there is not a usage error"

if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$stage/share/man/man1/motes.1" 2>&1)
  [[ -z $warnings ]] || fail "the man page has roff warnings: $warnings"
fi
bash -c "source '$stage/share/bash-completion/completions/motes' && complete -p motes" >/dev/null ||
  fail "the bash completion does not load"
if command -v zsh >/dev/null; then
  zsh -n "$stage/share/zsh/site-functions/_motes" || fail "the zsh completion does not parse"
fi
echo "install tree: $stage checked"
