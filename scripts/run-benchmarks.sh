#!/usr/bin/env bash
# Runs every benchmark program of a bench build, one after another.
set -euo pipefail
build=${1:-build-bench}
shopt -s nullglob
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
