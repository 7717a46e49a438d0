#!/usr/bin/env bash
# Runs the smoke test of the Windows build under Wine: a small host that
# loads build-win32/motes.dll (make windows builds it) and checks the Win32
# half of the platform layer. Needs 32-bit Wine (Debian: dpkg
# --add-architecture i386, apt-get update, apt-get install wine wine32:i386).
#   scripts/windows-smoke.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win32}
if [[ ! -f "$build/motes.dll" ]]; then
  echo "motes: $build/motes.dll is missing; run make windows first" >&2
  exit 1
fi
if ! command -v wine >/dev/null; then
  echo "motes: wine is not installed (see the head of $0)" >&2
  exit 1
fi
i686-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
  -Wno-sign-conversion -Werror -I. tests/windows/dll_smoke.cpp platform/platform_common.cpp \
  platform/platform_windows.cpp -static -o "$build/dll_smoke.exe"
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wine "$build/dll_smoke.exe" "$build/motes.dll"
