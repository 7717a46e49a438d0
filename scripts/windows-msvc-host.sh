#!/usr/bin/env bash
# Builds the Microsoft-ABI test host (tests/windows/msvc_host/) into
# BUILD/msvc_host.exe: clang in Microsoft mode for 32-bit x86, no C or C++
# runtime (own entry point, memory functions, operator new over HeapAlloc,
# _purecall, _fltused), the module's interface headers against a bare
# standard library (tests/windows/bare_std), a kernel32 import library made
# by llvm-dlltool from a small .def, linked by lld-link /nodefaultlib.
# scripts/windows-tests.sh runs it under Wine next to motes.dll.
#   scripts/windows-msvc-host.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win32}
out="$build/msvc_host"
mkdir -p "$out"
src=tests/windows/msvc_host

flags=(--target=i686-pc-windows-msvc -fms-compatibility -fms-extensions -std=c++20 -O2
       -ffreestanding -fno-builtin -nostdlib -nostdlibinc -isystem tests/windows/bare_std -I. -Iinclude
       -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector -msse2
       -Wall -Wextra -Werror -Wno-unused-command-line-argument)
objects=()
for file in "$src"/*.cpp; do
  object="$out/$(basename "${file%.cpp}").obj"
  clang++ "${flags[@]}" -c "$file" -o "$object"
  objects+=("$object")
done
clang --target=i686-pc-windows-msvc -c "$src/stack_call.S" -o "$out/stack_call.obj"
objects+=("$out/stack_call.obj")
llvm-dlltool -m i386 -k -d "$src/kernel32.def" -l "$out/kernel32.lib"
lld-link /nologo /nodefaultlib /subsystem:console /entry:HostEntry /machine:x86 \
  /out:"$build/msvc_host.exe" "${objects[@]}" "$out/kernel32.lib"
echo "motes: built $build/msvc_host.exe"
