#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed.
#   ensure-deps.sh            building the module and the host (make demo,
#                             make build)
#   ensure-deps.sh --tests    also what the tests need (make test): GoogleTest,
#                             pixman, cairo, Chromium, Node.js and the browser
#                             tests' npm packages, the package tools
#   ensure-deps.sh --package  also the package tools (make package)
#   ensure-deps.sh --bench    also what the benchmarks need (with their npm
#                             peer in bench/peer)
#   ensure-deps.sh --fuzz     also clang and its libFuzzer runtime (make fuzz)
#   ensure-deps.sh --coverage also what the tests need, and gcovr (make coverage)
#   ensure-deps.sh --format   clang-format alone (make format, make format-check)
#   ensure-deps.sh --windows  the 32-bit Windows cross compiler, clang and
#                             lld for the Microsoft-ABI test host, and 32-bit
#                             Wine to run both (make windows, make test-windows)
# As root, missing packages are installed with apt-get (nothing happens when
# all are present); otherwise the missing ones are named and the script fails.
set -euo pipefail

# The module and the host: what make demo builds.
packages=(cmake ninja-build g++ make pkg-config
          libpugixml-dev libpng-dev libdeflate-dev libwebp-dev libxxhash-dev
          libavcodec-dev libavformat-dev libswscale-dev libavutil-dev libimagequant-dev
          libmicrohttpd-dev libcpp-httplib-dev nlohmann-json3-dev)
# dpkg-dev and file: make package reads the programs' dependencies
# (dpkg-shlibdeps).
package_tools=(dpkg-dev file)
browser_tests=0
bench_peer=0
case "${1:-}" in
  # binutils: the module tests read the library's symbol table with nm.
  # groff-base and zsh: the install test checks the man page and the zsh
  # completion. chromium: the browser test. slurm-wlm and munge: the farm
  # test runs a single-node Slurm (make test-farm).
  --tests)
    packages+=(binutils libgtest-dev libgmock-dev libpixman-1-dev libcairo2-dev chromium
               groff-base zsh slurm-wlm munge "${package_tools[@]}")
    browser_tests=1 ;;
  --package) packages+=("${package_tools[@]}") ;;
  # hyperfine: end-to-end render times (scripts/render-times.sh); pixman,
  # OpenCV and cairo: the peers the benchmarks compare with; libboost-dev:
  # Boost.Beast, the HTTP server library serve's is measured against.
  --bench)
    packages+=(libbenchmark-dev libopencv-dev hyperfine libpixman-1-dev libcairo2-dev libboost-dev)
    bench_peer=1 ;;
  --fuzz) packages+=(clang libclang-rt-14-dev) ;;
  --coverage)
    packages+=(binutils libgtest-dev libgmock-dev libpixman-1-dev libcairo2-dev chromium
               groff-base zsh slurm-wlm munge "${package_tools[@]}" gcovr)
    browser_tests=1 ;;
  --format) packages=(clang-format) ;;
  # The cross build makes the module alone; clang, lld and llvm (llvm-dlltool)
  # build the Microsoft-ABI test host; Wine runs both 32-bit programs.
  --windows) packages=(cmake ninja-build make g++-mingw-w64-i686 binutils-mingw-w64-i686
                       clang lld llvm wine wine32:i386) ;;
  "") ;;
  *) echo "motes: ensure-deps.sh: unknown option '$1'" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# The browser tests and the benchmarks' peer run on Node.js; any node and npm
# on PATH will do (a machine may have them from elsewhere than Debian).
if [[ $browser_tests -eq 1 || $bench_peer -eq 1 ]]; then
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
fi

# The browser tests' packages (puppeteer-core) from npm, exactly as
# tests/browser/package-lock.json pins them, again whenever the lock
# changes. puppeteer-core never downloads a browser: the tests use
# Debian's chromium.
browser_packages() {
  [[ $browser_tests -eq 1 ]] || return 0
  local dir stamp
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/browser" && pwd)"
  stamp="$dir/node_modules/.motes-package-lock.json"
  cmp -s "$dir/package-lock.json" "$stamp" && return 0
  echo "motes: installing the browser tests' npm packages (npm ci in tests/browser)" >&2
  (cd "$dir" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$dir/package-lock.json" "$stamp"
}

# The npm peer of the benchmarks (proton-engine and @napi-rs/canvas, whose
# Skia comes as a prebuilt binary inside its registry package), exactly as
# bench/peer/package-lock.json pins them.
peer_packages() {
  [[ $bench_peer -eq 1 ]] || return 0
  local dir stamp
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../bench/peer" && pwd)"
  stamp="$dir/node_modules/.motes-package-lock.json"
  cmp -s "$dir/package-lock.json" "$stamp" && return 0
  echo "motes: installing the benchmarks' npm peer (npm ci in bench/peer)" >&2
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$dir/package-lock.json" "$stamp"
}

if [[ ${#missing[@]} -eq 0 ]]; then
  browser_packages
  peer_packages
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "motes: missing packages: ${missing[*]}" >&2
  echo "motes: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "motes: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine comes from the i386 architecture.
for p in "${missing[@]}"; do
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
done
# Several builds may install at once: wait for dpkg's lock rather than fail.
apt-get -o DPkg::Lock::Timeout=1800 update -qq
apt-get -o DPkg::Lock::Timeout=1800 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
browser_packages
peer_packages
