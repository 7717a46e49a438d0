#!/usr/bin/env bash
# The tree's C++ through clang-format and .clang-format.
#   scripts/format.sh            rewrites every file that differs
#   scripts/format.sh --check    names every file that differs and fails
#   scripts/format.sh --list     names the files it covers
# It covers the committed .h and .cpp files of the module, the public
# interface, the host, the tests, the benchmarks and the example host.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
formatter=${CLANG_FORMAT:-clang-format}
command -v "$formatter" >/dev/null || { echo "format: $formatter not found (apt-get install clang-format)" >&2; exit 2; }

mapfile -t files < <(git ls-files -- '*.h' '*.cpp' | grep -E '^(module|model|platform|shapes|effects|imaging|raster|include|host|tests|bench|examples)/')

case $mode in
  --list) printf '%s\n' "${files[@]}" ;;
  --check)
    status=0
    for f in "${files[@]}"; do
      if ! "$formatter" --style=file "$f" | cmp -s - "$f"; then
        echo "$f"
        status=1
      fi
    done
    [ $status -eq 0 ] || echo "format: the files above differ from .clang-format (scripts/format.sh rewrites them)" >&2
    exit $status
    ;;
  "") "$formatter" --style=file -i "${files[@]}" ;;
  *) echo "usage: scripts/format.sh [--check | --list]" >&2; exit 2 ;;
esac
