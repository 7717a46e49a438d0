#!/usr/bin/env bash
# Runs every benchmark program of a bench build, one after another.
set -euo pipefail
build=${1:-build-bench}
shopt -s nullglob
# Colours only on a terminal, so that a saved log stays readable.
color=false
[[ -t 1 ]] && color=true
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true --benchmark_color="$color"
done
