#!/usr/bin/env bash
# The Windows suite, run by `make test` after the Linux suites (make
# test-windows alone): under 32-bit Wine,
#   0. motes.dll is stripped and names motes.dll.debug, which holds its
#      symbols;
#   1. dll_smoke.exe: a small host that loads motes.dll, and the Win32 half
#      of the platform layer;
#   2. the cross-build determinism test: determinism_driver run natively
#      against libmotes.so and under Wine against motes.dll must print the
#      same lines, the DLL also with the host's x87 unit at 24-bit
#      precision (what Direct3D 9 leaves), which it must neither depend on
#      nor change;
#   3. the Microsoft-ABI host (scripts/windows-msvc-host.sh builds it) drives
#      every slot of every boundary interface from each stack alignment.
#   scripts/windows-tests.sh [WIN32_BUILD] [LINUX_BUILD]
# Wine's prefix lives in WIN32_BUILD/wine and is made on the first run
# (no window, no network: Mono and Gecko are not asked for).
set -euo pipefail
cd "$(dirname "$0")/.."
win=${1:-build-win32}
linux=${2:-build}
for f in "$win/motes.dll" "$win/motes.dll.debug" "$win/dll_smoke.exe" "$win/determinism_driver.exe" \
         "$win/msvc_host.exe" "$linux/libmotes.so" "$linux/determinism_driver"; do
  if [[ ! -f $f ]]; then
    echo "motes: $f is missing; run make test-windows" >&2
    exit 1
  fi
done
if ! command -v wine >/dev/null; then
  echo "motes: wine is not installed (scripts/ensure-deps.sh --windows installs it)" >&2
  exit 1
fi

export WINEPREFIX="$PWD/$win/wine" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "motes: making the Wine prefix $WINEPREFIX" >&2
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
fi

# One server for the whole suite, kept until the end: a client that starts
# while a server is ending its idle wait loses the connection ("recvmsg:
# Connection reset by peer"), which a loaded machine makes likely.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

status=0
step() { echo "== $*"; }

# The DLL every program below loads is the one that ships: stripped, its
# symbols in motes.dll.debug, which its debug link names.
step "stripped DLL"
dll_sections=$(i686-w64-mingw32-objdump -h "$win/motes.dll")
dll_symbols=$(i686-w64-mingw32-nm "$win/motes.dll" 2>/dev/null || true)
debug_link=$(i686-w64-mingw32-objdump -s -j .gnu_debuglink "$win/motes.dll" 2>/dev/null || true)
debug_sections=$(i686-w64-mingw32-objdump -h "$win/motes.dll.debug")
debug_symbols=$(i686-w64-mingw32-nm "$win/motes.dll.debug" 2>/dev/null || true)
if [[ $dll_sections == *.debug_* || -n $dll_symbols ]]; then
  echo "FAILED: motes.dll still holds symbols or debug information"
  status=1
elif [[ $debug_link != *" motes.dll.debug"* ]]; then
  echo "FAILED: motes.dll has no debug link to motes.dll.debug"
  status=1
elif [[ $debug_sections != *.debug_info* || $debug_symbols != *" T _CreateEffect"* ]]; then
  echo "FAILED: motes.dll.debug lacks the debug information or the symbols"
  status=1
else
  echo "motes.dll $(stat -c %s "$win/motes.dll") bytes, stripped; motes.dll.debug" \
       "$(stat -c %s "$win/motes.dll.debug") bytes with its symbols"
fi

step "DLL smoke host"
(cd "$win" && wine dll_smoke.exe motes.dll) | tr -d '\r' || status=1

step "cross-build determinism"
native="$win/determinism-linux.txt"
windows="$win/determinism-windows.txt"
"$linux/determinism_driver" "$linux/libmotes.so" "$linux/determinism-media" >"$native" || status=1
(cd "$win" && wine determinism_driver.exe motes.dll determinism-media) | tr -d '\r' >"$windows" ||
  status=1
if cmp -s "$native" "$windows"; then
  echo "$(grep -c ' frame ' "$native") frame hashes and $(grep -c ' saved ' "$native") saved" \
       "documents identical in both builds ($(tail -n 1 "$native"))"
else
  echo "FAILED: the builds differ (< Linux, > Windows):"
  diff "$native" "$windows" | head -n 20
  status=1
fi

step "cross-build determinism, the host's x87 precision at 24 bits"
windows24="$win/determinism-windows-x87-24.txt"
(cd "$win" && wine determinism_driver.exe motes.dll determinism-media --x87-precision 24) | tr -d '\r' >"$windows24" ||
  status=1
if cmp -s "$native" "$windows24"; then
  echo "the DLL at 24-bit x87 precision prints the Linux lines ($(tail -n 1 "$windows24"))"
else
  echo "FAILED: the DLL at 24-bit x87 precision differs (< Linux, > Windows):"
  diff "$native" "$windows24" | head -n 20
  status=1
fi

step "Microsoft-ABI host"
(cd "$win" && wine msvc_host.exe) | tr -d '\r' || status=1
exit $status
